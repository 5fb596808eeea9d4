// The shell completions of completions/ against the option table the command
// line is read with: each offers every option, a file after the file
// options, a descriptor number after the descriptor options and nothing
// after help or version, so an option added to the table and left out of a
// completion fails here. bash and fish complete for real; zsh's _arguments
// cannot run outside an interactive shell, so its specs are read instead.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support/run_program.h"

namespace mero::cli {
namespace {

using Words = std::set<std::string>;

const std::string kCompletions = std::string(MERO_SOURCE_DIR) + "/completions/";
// Every candidate list is taken in a folder of just these files.
const Words kFiles{"key.txt", "notes.txt"};
const Words kDescriptors{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// The shell's program, or empty when it is not installed.
std::string installed(const std::string& shell) {
  for (const char* folder : {"/usr/bin/", "/bin/"}) {
    const std::string path = folder + shell;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

std::string shell_quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What `shell script` prints, one line a word, run in `folder`.
std::vector<std::string> lines_of(const std::string& shell, const TempDir& folder,
                                  const std::string& script) {
  const TempDir scripts;
  scripts.write("script", script);
  const std::string command =
      "cd " + shell_quoted(folder.path()) + " && " + shell + " " + shell_quoted(scripts.file("script"));
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {"popen failed"};
  std::string output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (status != 0) lines.push_back("exit status " + std::to_string(status));
  return lines;
}

// The candidates a shell offers for "mero WORDS", the last word the one
// being completed.
using Completer = Words (*)(const std::string& shell, const std::vector<std::string>& words);

Words bash_candidates(const std::string& shell, const std::vector<std::string>& words) {
  TempDir folder;
  for (const std::string& file : kFiles) folder.write(file, "");
  std::string line = "mero";
  for (const std::string& word : words) line += " " + shell_quoted(word);
  const std::string script = "source " + shell_quoted(kCompletions + "mero.bash") +
                             "\nCOMP_WORDS=(" + line + ")\nCOMP_CWORD=" +
                             std::to_string(words.size()) +
                             "\n_mero\n[ ${#COMPREPLY[@]} = 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const std::vector<std::string> lines = lines_of(shell + " --norc --noprofile", folder, script);
  return {lines.begin(), lines.end()};
}

Words fish_candidates(const std::string& shell, const std::vector<std::string>& words) {
  TempDir folder;
  for (const std::string& file : kFiles) folder.write(file, "");
  std::string line = "mero";
  for (const std::string& word : words) line += " " + word;
  const std::string script = "source " + shell_quoted(kCompletions + "mero.fish") +
                             "\nfor c in (complete -C " + shell_quoted(line) +
                             ")\n  string split -f1 \\t -- $c\nend\ntrue\n";
  const std::vector<std::string> lines = lines_of(shell + " --no-config", folder, script);
  return {lines.begin(), lines.end()};
}

std::string long_name(const OptionSpec& spec) { return std::string("--") + spec.name; }
std::string short_name(const OptionSpec& spec) { return std::string("-") + spec.letter; }

Words long_options() {
  Words names;
  for (const OptionSpec& spec : kOptions) names.insert(long_name(spec));
  return names;
}

Words every_option() {
  Words names = long_options();
  for (const OptionSpec& spec : kOptions) {
    if (spec.letter != 0) names.insert(short_name(spec));
  }
  return names;
}

struct Case {
  std::string name;
  std::vector<std::string> words;
  Words wanted;
};

// The command lines every completion must answer, made from the table.
std::vector<Case> table_cases() {
  std::vector<Case> cases{
      {"every option after a dash", {"-"}, every_option()},
      {"every long option after two dashes", {"--"}, long_options()},
      {"input files once the filter is chosen", {"-e", ""}, kFiles},
  };
  for (const OptionSpec& spec : kOptions) {
    const std::string name = long_name(spec);
    switch (spec.argument) {
      case OptionArgument::File:
        cases.push_back({"files after " + name, {name, ""}, kFiles});
        break;
      case OptionArgument::Descriptor:
        cases.push_back({"descriptors after " + name, {name, ""}, kDescriptors});
        break;
      case OptionArgument::None:
        break;
    }
    if (spec.answers_alone) {
      cases.push_back({"nothing after " + name, {"-e", name, ""}, {}});
      cases.push_back({"no option after " + name, {name, "-"}, {}});
      if (spec.letter != 0) {
        cases.push_back({"nothing after " + short_name(spec), {short_name(spec), ""}, {}});
      }
    }
  }
  return cases;
}

struct Shell {
  const char* name;
  Completer complete;
};

class CompletionTest : public testing::TestWithParam<Shell> {};

TEST_P(CompletionTest, AnswersEveryOptionOfTheTable) {
  const std::string shell = installed(GetParam().name);
  if (shell.empty()) GTEST_SKIP() << GetParam().name << " is not installed";
  for (const Case& row : table_cases()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GetParam().complete(shell, row.words), row.wanted);
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, CompletionTest,
                         testing::Values(Shell{"bash", bash_candidates},
                                         Shell{"fish", fish_candidates}),
                         [](const testing::TestParamInfo<Shell>& info) {
                           return std::string(info.param.name);
                         });

// bash splits "--option=value" at the "=", and a word with "=" kept whole
// (COMP_WORDBREAKS without it) completes with the option in front.
TEST(BashCompletion, TakesTheValueAfterAnEqualsSign) {
  const std::string shell = installed("bash");
  if (shell.empty()) GTEST_SKIP() << "bash is not installed";
  struct Row {
    const char* name;
    std::vector<std::string> words;
    Words wanted;
  };
  const std::vector<Row> rows{
      {"split at the sign", {"--passkey-file", "=", ""}, kFiles},
      {"split, a value begun", {"--passkey-file", "=", "k"}, {"key.txt"}},
      {"the sign under the cursor", {"--passphrase-fd", "="}, kDescriptors},
      {"kept whole", {"--passkey-fd=3"}, {"--passkey-fd=3"}},
      {"a prefix of one option", {"--passphrase-fi", ""}, kFiles},
      {"an ambiguous prefix takes no value", {"--passphrase-f", "--pass"},
       {"--passphrase-fd", "--passkey-fd", "--passphrase-file", "--passkey-file"}},
      {"no file without the filter", {""}, every_option()},
      {"after -- only files", {"-d", "--", "-"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(bash_candidates(shell, row.words), row.wanted);
  }
}

// One _arguments spec of zsh: the option it names and the rest of it.
struct Spec {
  std::string option;
  std::string text;
};

TEST(ZshCompletion, SpecifiesEveryOptionOfTheTable) {
  const std::string shell = installed("zsh");
  if (shell.empty()) GTEST_SKIP() << "zsh is not installed";
  TempDir folder;
  const std::string script = "_arguments() { printf '%s\\n' \"$@\" }\nsource " +
                             shell_quoted(kCompletions + "_mero") + "\n";
  std::vector<Spec> specs;
  bool operands_are_files = false;
  for (const std::string& line : lines_of(shell + " -f", folder, script)) {
    if (line == "-s" || line == "-S" || line == ":") continue;
    if (line.starts_with("*:")) {
      operands_are_files = line.ends_with(":_files");
      continue;
    }
    // "(exclusions)--name=[what it does]:message:action"
    const std::size_t start = line.starts_with("(") ? line.find(')') + 1 : 0;
    const std::size_t end = line.find_first_of("=[", start);
    specs.push_back({line.substr(start, end - start), line});
  }
  EXPECT_TRUE(operands_are_files);
  Words named;
  for (const Spec& spec : specs) named.insert(spec.option);
  EXPECT_EQ(named, every_option());

  for (const OptionSpec& option : kOptions) {
    for (const Spec& spec : specs) {
      if (spec.option != long_name(option) &&
          (option.letter == 0 || spec.option != short_name(option))) {
        continue;
      }
      SCOPED_TRACE(spec.text);
      EXPECT_EQ(spec.text.ends_with(":_files"), option.argument == OptionArgument::File);
      EXPECT_EQ(spec.text.ends_with(":(0 1 2 3 4 5 6 7 8 9)"),
                option.argument == OptionArgument::Descriptor);
      EXPECT_EQ(spec.text.starts_with("(- *)"), option.answers_alone);
    }
  }
}

}  // namespace
}  // namespace mero::cli

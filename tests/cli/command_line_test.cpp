// The command line: which arguments start the dialogue, which are answered
// with help or the version, and how every other one is refused.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace mero::cli {
namespace {

CommandLineAnswer answer_for(const std::vector<std::string_view>& arguments) {
  return answer_command_line(arguments);
}

std::string refusal(std::string_view first_line) {
  return std::string(first_line) + "\nTry 'mero --help' for more information.\n";
}

enum class Reply { Dialogue, Help, Version, Refused };

TEST(CommandLine, EachArgumentVectorGetsItsAnswer) {
  const std::string long_argument(100000, 'a');
  const struct {
    const char* name;
    std::vector<std::string_view> arguments;
    Reply reply;
    std::string errors;
  } cases[] = {
      {"no argument", {}, Reply::Dialogue, ""},
      {"only the end of the options", {"--"}, Reply::Dialogue, ""},
      {"-h", {"-h"}, Reply::Help, ""},
      {"--help", {"--help"}, Reply::Help, ""},
      {"-V", {"-V"}, Reply::Version, ""},
      {"--version", {"--version"}, Reply::Version, ""},
      {"help before anything else", {"--help", "somefile", "--x"}, Reply::Help, ""},
      {"the first of help and version", {"-V", "-h"}, Reply::Version, ""},
      {"options before the end of the options", {"--", "--"}, Reply::Refused,
       refusal("mero: unexpected argument '--'")},
      {"unknown long option", {"--x"}, Reply::Refused, refusal("mero: unrecognized option '--x'")},
      {"help with a value", {"--help=x"}, Reply::Refused,
       refusal("mero: unrecognized option '--help=x'")},
      {"unknown short option", {"-x"}, Reply::Refused, refusal("mero: unrecognized option '-x'")},
      {"short options together", {"-hV"}, Reply::Refused,
       refusal("mero: unrecognized option '-hV'")},
      {"three dashes", {"---x"}, Reply::Refused, refusal("mero: unrecognized option '---x'")},
      {"lower-case v", {"-v"}, Reply::Refused, refusal("mero: unrecognized option '-v'")},
      {"a file name", {"somefile"}, Reply::Refused,
       refusal("mero: unexpected argument 'somefile'")},
      {"a lone dash", {"-"}, Reply::Refused, refusal("mero: unexpected argument '-'")},
      {"an empty argument", {""}, Reply::Refused, refusal("mero: unexpected argument ''")},
      {"help after the end of the options", {"--", "--help"}, Reply::Refused,
       refusal("mero: unexpected argument '--help'")},
      {"a file name before help", {"somefile", "--help"}, Reply::Refused,
       refusal("mero: unexpected argument 'somefile'")},
      {"the first of many arguments", {"a", "b", "c", "d", "e", "f"}, Reply::Refused,
       refusal("mero: unexpected argument 'a'")},
      {"a very long argument", {long_argument}, Reply::Refused,
       refusal("mero: unexpected argument '" + long_argument + "'")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLineAnswer answer = answer_for(c.arguments);
    EXPECT_EQ(answer.runs_dialogue, c.reply == Reply::Dialogue);
    EXPECT_EQ(answer.errors, c.errors);
    EXPECT_EQ(answer.status, c.reply == Reply::Refused ? 2 : 0);
    switch (c.reply) {
      case Reply::Dialogue:
      case Reply::Refused:
        EXPECT_EQ(answer.output, "");
        break;
      case Reply::Help:
        EXPECT_TRUE(answer.output.starts_with("Usage: mero [-h | -V]\n")) << answer.output;
        break;
      case Reply::Version:
        EXPECT_TRUE(std::regex_match(answer.output, std::regex("mero [0-9]+\\.[0-9]+\\.[0-9]+\n")))
            << answer.output;
        break;
    }
  }
}

// An argument is quoted back in the refusal; none of its bytes may reach the
// terminal as a control code, while readable text stays readable.
TEST(CommandLine, RefusedArgumentsAreQuotedSafely) {
  const struct {
    const char* name;
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"an escape sequence", "\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"line ends and tab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
      {"delete", "x\x7f", "x\\x7f"},
      {"a backslash", "a\\x1b", "a\\\\x1b"},
      {"a UTF-8 name", "caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},
      {"a four-byte character", "\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
      {"a C1 control in UTF-8", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"a raw C1 control", "\x9b" "2J", "\\x9b2J"},
      {"a broken sequence", "\xc3(", "\\xc3("},
      {"a cut sequence at the end", "ab\xe2\x82", "ab\\xe2\\x82"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past the last character", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string_view> arguments{c.argument};
    EXPECT_EQ(answer_for(arguments).errors, refusal("mero: unexpected argument '" + c.quoted + "'"));
    const std::string option = "--" + c.argument;
    const std::vector<std::string_view> options{option};
    EXPECT_EQ(answer_for(options).errors,
              refusal("mero: unrecognized option '--" + c.quoted + "'"));
  }
}

TEST(CommandLine, HelpSaysWhatTheProgramTakesAndHowItEnds) {
  const std::vector<std::string_view> arguments{"--help"};
  const std::string help = answer_for(arguments).output;
  for (const char* part : {"no file arguments", "pipe", "Exit status", "-h, --help",
                           "-V, --version", "mero(1)"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = help.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "the help ends with a line end";
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace mero::cli

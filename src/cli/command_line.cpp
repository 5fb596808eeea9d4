#include "cli/command_line.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "cli/options.h"
#include "cli/shown.h"

namespace mero::cli {
namespace {

constexpr std::string_view kHelpStart =
    "Usage: mero [-h | -V]\n"
    "  or:  mero -e|-d [SECRET OPTION]... [FILE]...\n"
    "Encode or decode short texts with a passphrase and a passkey of 0s and 1s.\n"
    "\n"
    "Without options mero runs its full-screen dialogue on the terminal: it asks\n"
    "for the text, the passphrase and the passkey, and for the name of a file\n"
    "when one is to be read or saved. The passphrase ignores case and the\n"
    "passkey repeats: NIGHT and 10 encode as night and 1010 do. A new file is\n"
    "saved under its name in lower case (Note.TXT as note.txt).\n"
    "\n"
    "With -e or -d mero is a filter for scripts. Each line of the FILEs in turn\n"
    "(standard input when there is none, or for -) is one text, encoded or\n"
    "decoded as the dialogue does it, and written to standard output with the\n"
    "line end it had (the dialogue, encoding a file, joins its lines into one\n"
    "text with \", \"). The passphrase and the passkey are asked on the\n"
    "terminal, or read as one line each from a descriptor or a file, never from\n"
    "the command line:\n"
    "  mero -e --passphrase-fd 3 --passkey-fd 4 3<phrase.txt 4<key.txt <in >out\n"
    "\n"
    "Options:\n"
    "  -e, --encode                encode each line of the input\n"
    "  -d, --decode                decode each line of the input\n"
    "      --passphrase-fd=N       read the passphrase from descriptor N\n"
    "      --passkey-fd=N          read the passkey from descriptor N\n"
    "      --passphrase-file=FILE  read the passphrase from FILE\n"
    "      --passkey-file=FILE     read the passkey from FILE\n"
    "  -h, --help                  show this help and exit\n"
    "  -V, --version               show the version and exit\n"
    "\n"
    "Exit status:\n";

// The statuses the help lists, in its order; the numbers come from the one
// table of run ends. A meaning of several lines carries its own indent.
struct StatusMeaning {
  Ending ending;
  std::string_view meaning;
};
constexpr std::array kStatusMeanings = {
    StatusMeaning{Ending::Normal, "a normal end, or the result saved\n"},
    StatusMeaning{Ending::Failed,
                  "a failure reported (for example \"File not found\"), an input that\n"
                  "         could not be read, a line too long, an output that could not be\n"
                  "         written, or a terminal too small for the dialogue\n"},
    StatusMeaning{Ending::Refused, "a command line that mero does not take, or a secret it refuses\n"},
    StatusMeaning{Ending::Broken, "Ctrl-C at a line input\n"},
    StatusMeaning{Ending::ReaderGone, "the reader of standard output went away\n"},
    StatusMeaning{Ending::Signalled, "ended by signal N\n"},
};
constexpr std::size_t kStatusColumn = 7;

constexpr std::string_view kHelpEnd =
    "\n"
    "See mero(1) for the editing keys, the file names and what the cipher protects.\n"
    "\n"
    "Report bugs to: maintainers@users.noreply.c-seed-debf4cc6.example\n";

constexpr std::string_view kVersionNotice =
    "Copyright (C) 2026 the mero maintainers\n"
    "License Expat: the MIT licence <https://spdx.org/licenses/MIT.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::string_view kTryHelp = "Try 'mero --help' for more information.\n";

// getopt_long's view of kOptions: the short ones as ":edhV" (the colon
// makes a missing argument its own answer), the long ones ended by a row of
// zeros.
constexpr std::array<char, kOptions.size() + 2> kShortOptions = [] {
  std::array<char, kOptions.size() + 2> letters{':'};
  std::size_t next = 1;
  for (const OptionSpec& spec : kOptions) {
    if (spec.letter != 0) letters[next++] = spec.letter;
  }
  return letters;
}();

constexpr std::array<option, kOptions.size() + 1> kLongOptions = [] {
  std::array<option, kOptions.size() + 1> table{};
  std::size_t next = 0;
  for (const OptionSpec& spec : kOptions) {
    table[next++] = {spec.name,
                     spec.argument == OptionArgument::None ? no_argument : required_argument,
                     nullptr, spec.id};
  }
  table.back() = {nullptr, 0, nullptr, 0};
  return table;
}();

CommandLineAnswer refused_line(const std::string& line) {
  CommandLineAnswer answer;
  answer.errors = "mero: " + line + "\n" + std::string(kTryHelp);
  answer.status = kUsageStatus;
  return answer;
}

CommandLineAnswer refused(std::string_view what, std::string_view argument) {
  return refused_line(std::string(what) + " '" + shown(argument) + "'");
}

CommandLineAnswer replied(std::string output) {
  CommandLineAnswer answer;
  answer.output = std::move(output);
  return answer;
}

std::string help_text() {
  std::string text(kHelpStart);
  for (const StatusMeaning& row : kStatusMeanings) {
    std::string status = std::to_string(exit_status(row.ending));
    if (row.ending == Ending::Signalled) status += "+N";
    status.resize(kStatusColumn, ' ');
    text += "  " + status;
    text += row.meaning;
  }
  text += kHelpEnd;
  return text;
}

// The version comes from the build (the project's version in CMake).
std::string version_text() {
  return std::string("mero ") + MERO_VERSION + "\n" + std::string(kVersionNotice);
}

const option* long_option(int value) {
  for (const option& candidate : kLongOptions) {
    // The end marker has the value 0 and no name; without the null check, asking for 0 would
    // return it.
    if (candidate.name != nullptr && candidate.val == value) return &candidate;
  }
  return nullptr;
}

// The value must belong to an entry of kLongOptions, since the lookup's result is used without a
// null check.
std::string long_name(int value) { return std::string("--") + long_option(value)->name; }

// An unknown long option, or a prefix of more than one: getopt_long says
// which only on standard error, so it is worked out again here.
CommandLineAnswer refused_long(std::string_view argument) {
  if (!argument.starts_with("--")) return refused("unrecognized option", argument);
  // Cuts the name out between "--" and "=": in "--passkey-f=3" the "=" is at 11, so 9 characters
  // are kept, "passkey-f". Without "=" the count is huge and substr stops at the end.
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::string possibilities;
  int matches = 0;
  for (const option& candidate : kLongOptions) {
    if (candidate.name == nullptr) continue;
    const std::string_view full = candidate.name;
    if (full == name) return refused("unrecognized option", argument);
    // An empty name, as in "--=x", would be a prefix of every option, so it is left to be reported
    // as unrecognized.
    if (!name.empty() && full.starts_with(name)) {
      ++matches;
      possibilities += " '--" + std::string(full) + "'";
    }
  }
  // "--passkey-f" fits passkey-fd and passkey-file, two matches, so both are listed.
  if (matches > 1) {
    return refused_line("option '--" + shown(name) + "' is ambiguous; possibilities:" +
                        possibilities);
  }
  return refused("unrecognized option", argument);
}

// A descriptor number: decimal digits only, as an int.
std::optional<int> descriptor_number(std::string_view text) {
  int number = 0;
  const char* end = text.data() + text.size();
  // from_chars would accept a minus sign, so the first character is checked to refuse "-1".
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // Refuses a number too large for an int as well as anything left after the digits, such as "3x".
  if (error != std::errc{} || stop != end) return std::nullopt;
  return number;
}

// What the options gave, before they are checked against each other.
struct Collected {
  bool encode = false;
  bool decode = false;
  // Its direction and files stay unset until checked fills them in.
  FilterRequest filter;
  // The first secret option given, for the message when no -e or -d came.
  std::string first_secret_option;
  bool passphrase_given = false;
  bool passkey_given = false;
};

// Takes one secret option's value; a refusal when it cannot be taken.
std::optional<CommandLineAnswer> take_secret(Collected& collected, int value,
                                             std::string_view argument) {
  const std::string name = long_name(value);
  const bool for_passphrase = value == kPassphraseFd || value == kPassphraseFile;
  // The descriptor and the file form of a secret share one flag, so --passkey-fd followed by
  // --passkey-file is refused, as is either given twice.
  bool& given = for_passphrase ? collected.passphrase_given : collected.passkey_given;
  if (given) {
    return refused_line(std::string("more than one source for the ") +
                        (for_passphrase ? "passphrase" : "passkey"));
  }
  given = true;
  if (collected.first_secret_option.empty()) collected.first_secret_option = name;
  SecretSource& source = for_passphrase ? collected.filter.passphrase : collected.filter.passkey;
  if (value == kPassphraseFd || value == kPasskeyFd) {
    const auto number = descriptor_number(argument);
    if (!number) return refused("invalid descriptor number for " + name + ":", argument);
    source = {SecretSource::Kind::Descriptor, *number, {}};
  } else {
    // The name is copied because the argument points into strings that end with
    // answer_command_line.
    source = {SecretSource::Kind::File, -1, std::string(argument)};
  }
  return std::nullopt;
}

// The options and operands together: who runs, or why not.
CommandLineAnswer checked(Collected collected, std::vector<std::string> operands) {
  if (collected.encode && collected.decode) {
    return refused_line("--encode and --decode cannot be given together");
  }
  if (!collected.encode && !collected.decode) {
    // A secret option is reported before an operand: "--passkey-fd 3 in.txt" says that
    // --passkey-fd needs a direction.
    if (!collected.first_secret_option.empty()) {
      return refused_line(collected.first_secret_option + " needs --encode or --decode");
    }
    if (!operands.empty()) return refused("unexpected argument", operands.front());
    CommandLineAnswer answer;
    answer.action = Action::Dialogue;
    return answer;
  }
  CommandLineAnswer answer;
  answer.action = Action::Filter;
  answer.filter = std::move(collected.filter);
  answer.filter.direction = collected.encode ? Direction::Encode : Direction::Decode;
  answer.filter.files = std::move(operands);
  return answer;
}

}  // namespace

CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments) {
  // getopt_long wants writable strings with a program name in front, and
  // reorders them; it is given copies.
  std::vector<std::string> copies{"mero"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  // Its state is global: optind 0 starts a new scan, and opterr 0 keeps its
  // own messages off standard error (the refusals are made here).
  optind = 0;
  opterr = 0;
  Collected collected;
  for (;;) {
    const int value =
        getopt_long(argc, argv.data(), kShortOptions.data(), kLongOptions.data(), nullptr);
    if (value == -1) break;
    // Where getopt_long stopped: the argument just taken, or still in a bundle.
    const std::string_view last = argv[optind - 1];
    switch (value) {
      case kHelp:
        return replied(help_text());
      case kVersion:
        return replied(version_text());
      case kEncode:
        collected.encode = true;
        break;
      case kDecode:
        collected.decode = true;
        break;
      case kPassphraseFd:
      case kPasskeyFd:
      case kPassphraseFile:
      case kPasskeyFile:
        if (auto refusal = take_secret(collected, value, optarg)) return *refusal;
        break;
      case ':':
        return refused_line("option '" + long_name(optopt) + "' requires an argument");
      default:
        if (optopt == 0) return refused_long(last);
        if (long_option(optopt) != nullptr && last.starts_with("--")) {
          return refused_line("option '" + long_name(optopt) + "' doesn't allow an argument");
        }
        return refused_line("invalid option -- '" +
                            shown(std::string(1, static_cast<char>(optopt))) + "'");
    }
  }
  // The operands, moved behind the options by now.
  std::vector<std::string> operands(argv.begin() + optind, argv.end() - 1);
  return checked(std::move(collected), std::move(operands));
}

}  // namespace mero::cli

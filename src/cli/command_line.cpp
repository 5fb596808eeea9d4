#include "cli/command_line.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace mero::cli {
namespace {

constexpr std::string_view kUsage =
    "Usage: mero [-h | -V]\n"
    "Encode or decode a short text with a passphrase and a passkey of 0s and 1s,\n"
    "in a full-screen dialogue on the terminal.\n"
    "\n"
    "mero takes no file arguments: the dialogue asks for the text, the passphrase\n"
    "and the passkey, and for the name of a file when one is to be read or saved.\n"
    "With standard input from a pipe or a file the answers are read from it, one\n"
    "line each; with standard output not a terminal mero writes a plain transcript\n"
    "instead of drawing screens:\n"
    "  printf '1\\nn\\nhello world\\nsecret\\n1\\nn\\nx' | mero\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0      a normal end, or the result saved\n"
    "  1      a failure reported (for example \"File not found\"), or a terminal\n"
    "         too small for the dialogue\n"
    "  2      a command line that mero does not take\n"
    "  130    Ctrl-C at a line input\n"
    "  128+N  ended by signal N\n"
    "\n"
    "See mero(1) for the editing keys, the file names and what the cipher protects.\n";

constexpr std::string_view kTryHelp = "Try 'mero --help' for more information.\n";

enum class Option { Help, Version, EndOfOptions, Unknown, NotAnOption };

struct Spelling {
  std::string_view text;
  Option option;
};

constexpr std::array kSpellings{
    Spelling{"-h", Option::Help},         Spelling{"--help", Option::Help},
    Spelling{"-V", Option::Version},      Spelling{"--version", Option::Version},
    Spelling{"--", Option::EndOfOptions},
};

Option option_of(std::string_view argument) {
  for (const Spelling& spelling : kSpellings) {
    if (argument == spelling.text) return spelling.option;
  }
  // A lone "-" names standard input by custom: an argument, not an option.
  if (argument.size() > 1 && argument.front() == '-') return Option::Unknown;
  return Option::NotAnOption;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes` for a
// character from U+00A0 on, or 0: such a character shows as itself, while
// control codes (C0, DEL, C1) and broken bytes could act on the terminal.
std::size_t printable_sequence(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  constexpr std::array<std::uint32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = code < kSmallest[length];
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF || code < 0xA0) return 0;
  return length;
}

// An argument as it is quoted in a message to a terminal: printable ASCII
// and printable UTF-8 as they are, a backslash doubled, every other byte as
// \xHH, so that no argument can send the terminal a control sequence.
std::string shown(std::string_view argument) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string text;
  while (!argument.empty()) {
    const auto byte = static_cast<std::uint8_t>(argument.front());
    std::size_t taken = 1;
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += argument.front();
    } else if (const std::size_t length = printable_sequence(argument); length > 0) {
      text += argument.substr(0, length);
      taken = length;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0Fu];
    }
    argument.remove_prefix(taken);
  }
  return text;
}

CommandLineAnswer refused(std::string_view what, std::string_view argument) {
  CommandLineAnswer answer;
  answer.errors = "mero: " + std::string(what) + " '" + shown(argument) + "'\n" +
                  std::string(kTryHelp);
  answer.status = kUsageStatus;
  return answer;
}

CommandLineAnswer replied(std::string output) {
  CommandLineAnswer answer;
  answer.output = std::move(output);
  return answer;
}

// The version comes from the build (the project's version in CMake).
std::string version_line() { return std::string("mero ") + MERO_VERSION + "\n"; }

}  // namespace

CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments) {
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    const Option option = options_ended ? Option::NotAnOption : option_of(argument);
    switch (option) {
      case Option::Help:
        return replied(std::string(kUsage));
      case Option::Version:
        return replied(version_line());
      case Option::EndOfOptions:
        options_ended = true;
        break;
      case Option::Unknown:
        return refused("unrecognized option", argument);
      case Option::NotAnOption:
        return refused("unexpected argument", argument);
    }
  }
  CommandLineAnswer answer;
  answer.runs_dialogue = true;
  return answer;
}

}  // namespace mero::cli

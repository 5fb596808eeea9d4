#pragma once
// The options mero takes, one row each: the table the command line is read
// with, and the one the shell completions are checked against.

#include <array>

namespace mero::cli {

// What getopt_long gives for each option: the short options their letter,
// the long-only ones a value past every byte.
enum OptionId : int {
  kEncode = 'e',
  kDecode = 'd',
  kHelp = 'h',
  kVersion = 'V',
  kPassphraseFd = 256,
  kPasskeyFd,
  kPassphraseFile,
  kPasskeyFile,
};

// What follows an option: nothing, a descriptor number or a file name.
enum class OptionArgument { None, Descriptor, File };

struct OptionSpec {
  const char* name;  // the long name, after "--"
  char letter;       // the short option, or 0 for none
  OptionArgument argument;
  // Answered where it stands (help, version): nothing after it counts.
  bool answers_alone;
  OptionId id;
};

inline constexpr std::array<OptionSpec, 8> kOptions{{
    {"encode", 'e', OptionArgument::None, false, kEncode},
    {"decode", 'd', OptionArgument::None, false, kDecode},
    {"passphrase-fd", 0, OptionArgument::Descriptor, false, kPassphraseFd},
    {"passkey-fd", 0, OptionArgument::Descriptor, false, kPasskeyFd},
    {"passphrase-file", 0, OptionArgument::File, false, kPassphraseFile},
    {"passkey-file", 0, OptionArgument::File, false, kPasskeyFile},
    {"help", 'h', OptionArgument::None, true, kHelp},
    {"version", 'V', OptionArgument::None, true, kVersion},
}};

}  // namespace mero::cli

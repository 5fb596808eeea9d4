#pragma once
// The command line: what mero answers for the arguments it was started with,
// decided before the terminal is touched. Pure: it writes nothing itself.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "failure/exit_status.h"

namespace mero::cli {

// Exit status for a command line that mero does not take.
inline constexpr int kUsageStatus = exit_status(Ending::Refused);

enum class Action { Dialogue, Filter, Reply };
enum class Direction { Encode, Decode };

// Where the filter takes one of its secrets from: the terminal (asked on
// /dev/tty), a descriptor that is already open, or a file.
struct SecretSource {
  enum class Kind { Terminal, Descriptor, File };
  Kind kind = Kind::Terminal;
  int descriptor = -1;
  std::string file;
};

struct FilterRequest {
  Direction direction = Direction::Encode;
  // The inputs in order; "-" is standard input. Empty: standard input alone.
  std::vector<std::string> files;
  SecretSource passphrase;
  SecretSource passkey;
};

// The dialogue runs, the filter runs as `filter` says, or mero writes
// `output` to standard output and `errors` to standard error and ends with
// `status`.
struct CommandLineAnswer {
  Action action = Action::Reply;
  FilterRequest filter;
  std::string output;
  std::string errors;
  int status = 0;
};

// `arguments` without the program name, read as getopt_long reads them:
// long options by any unambiguous prefix, with "=VALUE" or the next argument
// as their value, short options bundled, operands after the options or
// between them, "--" ending the options. -h and -V answer where they stand;
// the first argument mero does not take is refused.
CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments);

}  // namespace mero::cli

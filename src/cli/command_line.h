#pragma once
// The command line: what mero answers for the arguments it was started with,
// decided before the terminal is touched. Pure: it writes nothing itself.

#include <span>
#include <string>
#include <string_view>

namespace mero::cli {

// Exit status for a command line that mero does not take.
inline constexpr int kUsageStatus = 2;

// Either the dialogue runs, or mero writes `output` to standard output and
// `errors` to standard error and ends with `status`.
struct CommandLineAnswer {
  bool runs_dialogue = false;
  std::string output;
  std::string errors;
  int status = 0;
};

// `arguments` without the program name. Read in order: -h/--help and
// -V/--version answer at once, the first argument mero does not take is
// refused, and after "--" every argument is refused as unexpected.
CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments);

}  // namespace mero::cli

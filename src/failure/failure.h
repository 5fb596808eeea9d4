#pragma once
// A failure ends the program with a one-line report; a break ends it with "*Break*".
// Both are raised where the work fails and caught once where a run ends: for the
// dialogue by host::run_to_end, reported by end_run; for the filter by run_filter.

#include <cstdint>

namespace mero {

// Where a failure was raised: a number for the source file and the line in it.
struct Location {
  int file = 0;
  int line = 0;
};

// A raised failure: its number selects the message, its location is printed.
struct Failure {
  int number;
  Location where;
};

// The user typed Ctrl-C or Ctrl-Break while a line was being entered.
struct Break {};

// A terminating signal (SIGTERM, SIGHUP, SIGQUIT and the others the signal
// table names) arrived, or the terminal hung up: end cleanly with 128 + signal.
struct Terminated {
  int signal;
};

// Standard output, a transcript on a file or a pipe, refused a write (errno
// `error`): the run ends at once, so that a script never takes a lost
// transcript for a good one.
struct OutputFailed {
  int error;
};

// Raises failure `number` at the caller's source line.
[[noreturn]] void raise_failure(int number, const char* file = __builtin_FILE(),
                                int line = __builtin_LINE());

// The location that raise_failure records for a call made at file:line.
Location location_of(const char* file, int line);

}  // namespace mero

#pragma once
// The exit status of every way a run ends, the dialogue's and the filter's
// alike: the one place where a status is written.

#include <array>
#include <csignal>

namespace mero {

enum class Ending {
  Normal,      // a normal end, or the result saved
  Failed,      // a failure reported, an input not read, a line too long, an
               // output refused, a run that cannot start
  Refused,     // a command line or a secret that mero does not take
  Broken,      // a break: Ctrl-C at a line input, or SIGINT
  ReaderGone,  // the reader of standard output went away (EPIPE)
  Signalled,   // ended by a terminating signal: this plus its number
};

struct EndingStatus {
  Ending ending;
  int status;
};

inline constexpr std::array kEndingStatuses = {
    EndingStatus{Ending::Normal, 0},       EndingStatus{Ending::Failed, 1},
    EndingStatus{Ending::Refused, 2},      EndingStatus{Ending::Broken, 130},
    EndingStatus{Ending::ReaderGone, 141}, EndingStatus{Ending::Signalled, 128},
};

// The status to exit with; `signo` for Ending::Signalled. A reader gone
// ends as SIGPIPE would have ended the process, a break as SIGINT would.
constexpr int exit_status(Ending ending, int signo = 0) {
  for (const EndingStatus& row : kEndingStatuses) {
    if (row.ending == ending) return ending == Ending::Signalled ? row.status + signo : row.status;
  }
  return kEndingStatuses[1].status;
}

static_assert(exit_status(Ending::Broken) == exit_status(Ending::Signalled, SIGINT));
static_assert(exit_status(Ending::ReaderGone) == exit_status(Ending::Signalled, SIGPIPE));

}  // namespace mero

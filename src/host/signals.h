#pragma once
// Signals: the signal pipe of a run, taking each signal as the signal table
// says. Its handler only records the signal; the keyboards and the host's
// file-transfer waits watch the pipe while they wait and act on the signals
// outside the handler, where anything is safe.

#include <memory>
#include <vector>

#include "os/signal_catch.h"

namespace mero::host {

class Signals {
 public:
  // The signals handled are those the signal table (host/signal_table.h)
  // gives a break, a termination, a stop, a resume or a resize; those it
  // ignores (SIGPIPE, SIGXFSZ) are ignored, so that a closed output gives
  // EPIPE and a file-size limit EFBIG, both reported like any failure. The
  // aborts and faults are FatalSignals' own. Throws std::system_error when
  // the pipes cannot be made.
  Signals();

  // Installs the handlers (saving the ones found). A signal ignored at start,
  // as nohup leaves SIGHUP, stays ignored.
  void install() { pipe_->install(); }
  // The handlers found at install() back. Safe to call more than once.
  void restore() { pipe_->restore(); }

  // The pipe's end to watch for reading.
  int fd() const { return pipe_->fd(); }
  // The signals recorded since the last call, oldest first.
  std::vector<int> take() { return pipe_->take(); }
  // A descriptor that becomes readable once a terminating signal or SIGINT
  // has arrived and stays so for the rest of the run (take() does not drain
  // it). The waits for output room watch it (os/ending.h), so that they
  // never outlast the run; here for the test of that promise.
  int ending_fd() const { return pipe_->ending_fd(); }
  // Stops the process as SIGTSTP's default action does, and returns when it
  // runs again, with the handler back in place. The SIGCONT that continued
  // it is not recorded.
  void stop() { pipe_->stop(); }

 private:
  std::unique_ptr<os::SignalPipe> pipe_;
};

}  // namespace mero::host

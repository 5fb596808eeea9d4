#pragma once
// Signals: the handlers of the signals a run reacts to. A handler only writes
// the signal's number into a pipe; the keyboards watch the pipe while they
// wait and act on the signals outside the handler, where anything is safe.

#include <csignal>
#include <utility>
#include <vector>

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
  ~Signals();
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  // Installs the handlers (saving the ones found). A signal ignored at start,
  // as nohup leaves SIGHUP, stays ignored.
  void install();
  // The handlers found at install() back. Safe to call more than once.
  void restore();

  // The pipe's end to watch for reading.
  int fd() const { return read_fd_; }
  // The signals recorded since the last call, oldest first.
  std::vector<int> take();
  // A descriptor that becomes readable once a terminating signal or SIGINT
  // has arrived and stays so for the rest of the run (take() does not drain
  // it).
  // install() hands it to write_all, whose waits for output room watch it so
  // that they never outlast the run; here for the test of that promise.
  int ending_fd() const { return ending_read_fd_; }
  // Stops the process as SIGTSTP's default action does, and returns when it
  // runs again, with the handler back in place. The SIGCONT that continued
  // it is not recorded.
  void stop();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  int ending_read_fd_ = -1;
  int ending_write_fd_ = -1;
  bool installed_ = false;
  std::vector<std::pair<int, struct sigaction>> found_;
};

}  // namespace mero::host

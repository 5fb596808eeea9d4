#pragma once
// FatalSignals: when the program aborts or faults (the signals that the
// signal table makes deadly: SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS), gives the terminal back and then dies by the same signal,
// so that the shell sees how it ended and gets a usable terminal.

#include <termios.h>

#include <csignal>
#include <string_view>
#include <utility>
#include <vector>

namespace mero::host {

class FatalSignals {
 public:
  // Installs the handlers, saving the ones found. `terminal_output`: the
  // terminal drawn on, or -1 when there is none; it is sent the bytes of
  // set_end_bytes().
  explicit FatalSignals(int terminal_output);
  ~FatalSignals();
  FatalSignals(const FatalSignals&) = delete;
  FatalSignals& operator=(const FatalSignals&) = delete;

  // From now on the handler also puts `modes` back on the terminal `fd`.
  void keep_modes(int fd, const termios& modes);
  // From now on the handler sends `bytes` (at most 128) to the terminal:
  // what ends the run from the frame last shown. Nothing until then.
  void set_end_bytes(std::string_view bytes);
  // The handlers found back. Safe to call more than once.
  void restore();

 private:
  bool installed_ = false;
  std::vector<std::pair<int, struct sigaction>> found_;
};

}  // namespace mero::host

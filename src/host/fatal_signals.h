#pragma once
// FatalSignals: when the program aborts or faults (the signals that the
// signal table makes deadly: SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS), takes an unfinished save's new file away, gives the
// terminal back and then dies by the same signal, so that the shell sees how
// it ended and gets a usable terminal.

#include <memory>
#include <string_view>

#include "os/signal_catch.h"

namespace mero::host {

class FatalSignals {
 public:
  // Installs the handlers, saving the ones found. `terminal_output`: the
  // terminal drawn on, or -1 when there is none; it is sent the bytes of
  // set_end_bytes().
  explicit FatalSignals(int terminal_output);

  // From now on the handler also puts `modes` back on the terminal `fd`.
  void keep_modes(int fd, const os::Modes& modes) { catch_->keep_modes(fd, modes); }
  // From now on the handler sends `bytes` (at most 128) to the terminal:
  // what ends the run from the frame last shown. Nothing until then.
  void set_end_bytes(std::string_view bytes) { catch_->set_end_bytes(bytes); }
  // The handlers found back. Safe to call more than once.
  void restore() { catch_->restore(); }

 private:
  std::unique_ptr<os::FatalCatch> catch_;
};

}  // namespace mero::host

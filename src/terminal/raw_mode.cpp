#include "terminal/raw_mode.h"

#include "os/os.h"

namespace mero::terminal {

bool RawMode::enter() {
  if (active_) return true;
  os::Os& os = os::system();
  const bool first = !saved_;
  if (first) {
    if (!os.get_modes(fd_, original_)) return false;
    saved_ = true;
  }
  // Always from the first state: a shell may have handed the terminal back
  // still raw after a stop.
  if (!os.set_modes(fd_, os::raw_from(original_))) return false;
  active_ = true;
  // Counted once raw: a line still being typed in canonical mode is only
  // readable, and counted, from now on.
  if (first) {
    typed_ahead_.bytes = os.waiting_input(fd_);
    typed_ahead_.enter_as_lf = typed_ahead_.bytes > 0 && os::enter_becomes_lf(original_);
  }
  return true;
}

bool RawMode::restore() {
  if (!active_) return true;
  active_ = false;
  return os::system().set_modes(fd_, original_);
}

}  // namespace mero::terminal

#include "terminal/raw_mode.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace mero::terminal {
namespace {

int set_state(int fd, const termios& state) {
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &state);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

termios RawMode::raw_from(const termios& found) {
  termios raw = found;
  raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
  // No flow control, and CR and LF reach the program as typed. ISTRIP would
  // cut UTF-8 input to 7 bits. Output processing (OPOST) stays as found.
  raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool RawMode::enter() {
  if (active_) return true;
  const bool first = !saved_;
  if (first) {
    if (tcgetattr(fd_, &original_) != 0) return false;
    saved_ = true;
  }
  // Always from the first state: a shell may have handed the terminal back
  // still raw after a stop.
  if (set_state(fd_, raw_from(original_)) != 0) return false;
  active_ = true;
  // Counted once raw: a line still being typed in canonical mode is only
  // readable, and counted, from now on.
  int waiting = 0;
  if (first && ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) {
    typed_ahead_.bytes = static_cast<std::size_t>(waiting);
    typed_ahead_.enter_as_lf = (original_.c_iflag & ICRNL) != 0 && (original_.c_iflag & IGNCR) == 0;
  }
  return true;
}

bool RawMode::restore() {
  if (!active_) return true;
  active_ = false;
  return set_state(fd_, original_) == 0;
}

}  // namespace mero::terminal

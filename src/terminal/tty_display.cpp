#include "terminal/tty_display.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace mero::terminal {

TtyDisplay::TtyDisplay(int fd, int width, int height) : fd_(fd), renderer_(width, height) {}

void TtyDisplay::show(Screen& screen) {
  std::string bytes = renderer_.render(screen);
  bytes.append(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  send(std::move(bytes));
}

void TtyDisplay::bell() { ++bells_; }

void TtyDisplay::release() {
  std::string bytes(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  send(bytes + renderer_.release());
}

void TtyDisplay::resume() { send(renderer_.resume()); }

void TtyDisplay::resize(int width, int height) { send(renderer_.resize(width, height)); }

// One write() for the frame; more only when the terminal takes part of it.
// A terminal that has gone away (EIO, EPIPE) is not an error of the run:
// the output is dropped quietly.
void TtyDisplay::send(std::string bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return;
    }
  }
}

}  // namespace mero::terminal

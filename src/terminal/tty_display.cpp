#include "terminal/tty_display.h"

#include "terminal/write_all.h"

namespace mero::terminal {

TtyDisplay::TtyDisplay(int fd, int width, int height, const Glyphs& glyphs)
    : fd_(fd), renderer_(width, height, glyphs) {}

void TtyDisplay::show(Screen& screen) {
  std::string bytes = renderer_.render(screen);
  bytes.append(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  send(bytes);
}

void TtyDisplay::bell() { ++bells_; }

void TtyDisplay::release() {
  std::string bytes(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  send(bytes + renderer_.release());
}

void TtyDisplay::finish() {
  std::string bytes(static_cast<std::size_t>(bells_), '\a');
  bells_ = 0;
  send(bytes + renderer_.finish());
}

void TtyDisplay::resume() { send(renderer_.resume()); }

void TtyDisplay::resize(int width, int height) { send(renderer_.resize(width, height)); }

void TtyDisplay::send(const std::string& bytes) { write_all(fd_, bytes); }

}  // namespace mero::terminal

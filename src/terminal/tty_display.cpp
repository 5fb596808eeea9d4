#include "terminal/tty_display.h"

namespace mero::terminal {

TtyDisplay::TtyDisplay(int fd, int, int) : fd_(fd) {}
void TtyDisplay::show(Screen&) {}
void TtyDisplay::bell() {}
void TtyDisplay::release() {}
void TtyDisplay::resume() {}
void TtyDisplay::resize(int, int) {}
void TtyDisplay::send(const std::string&) { (void)fd_; (void)renderer_; }

}  // namespace mero::terminal

#include "terminal/tty_display.h"

#include <utility>

#include "terminal/line_feed.h"
#include "terminal/write_all.h"

namespace mero::terminal {

TtyDisplay::TtyDisplay(int fd, int width, int height, const Glyphs& glyphs,
                       SuddenEnd sudden_end)
    : fd_(fd), renderer_(width, height, glyphs), sudden_end_(std::move(sudden_end)) {
  renderer_.set_line_feed_returns(line_feed_returns(fd_));
  if (sudden_end_) sudden_end_(sudden_end_bytes_);
}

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

// Whoever had the terminal meanwhile may have changed its output processing
// (stty), and with it what a LF does.
void TtyDisplay::resume() {
  renderer_.set_line_feed_returns(line_feed_returns(fd_));
  send(renderer_.resume());
}

void TtyDisplay::resize(int width, int height) { send(renderer_.resize(width, height)); }

void TtyDisplay::keep_found_style(std::uint8_t style) {
  send(renderer_.keep_found_style(style));
}

// The sudden end is brought up to date before the bytes go out: a signal
// that cuts the write short finds the cursor's row for the frame on its way.
void TtyDisplay::send(const std::string& bytes) {
  update_sudden_end();
  write_all(fd_, bytes);
}

void TtyDisplay::update_sudden_end() {
  if (!sudden_end_) return;
  std::string end = renderer_.sudden_finish();
  if (end == sudden_end_bytes_) return;
  sudden_end_bytes_ = std::move(end);
  sudden_end_(sudden_end_bytes_);
}

}  // namespace mero::terminal

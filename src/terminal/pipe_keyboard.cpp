#include "terminal/pipe_keyboard.h"

#include <cerrno>

#include "os/os.h"
#include "text/ascii.h"

namespace mero::terminal {

PipeKeyboard::PipeKeyboard(int fd, Interrupts* interrupts) : fd_(fd), interrupts_(interrupts) {}

std::optional<Key> PipeKeyboard::poll_key() { return next(false); }

Key PipeKeyboard::wait_key() { return *next(true); }

// The stream itself stays unread: its bytes are the keys still to come.
void PipeKeyboard::discard_keys() {
  keys_.clear();
  drop_waiting_interrupts(interrupts_);
}

std::optional<Key> PipeKeyboard::next(bool wait) {
  for (;;) {
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (ended_) return Key::end_of_input();
    os::Watch fds[2] = {{fd_, os::kReadable}, {interrupts_ ? interrupts_->fd() : -1, os::kReadable}};
    const int ready = os::system().wait(os::Wait::Keys, fds, interrupts_ ? 2 : 1, wait ? -1 : 0);
    if (ready < 0 && errno != EINTR) {
      ended_ = true;  // the stream cannot be watched: nothing more comes
      continue;
    }
    if (ready > 0 && interrupts_ && fds[1].ready != 0) {
      if (const auto key = interrupts_->handle()) keys_.push_back(*key);
      continue;
    }
    Key key;
    if (ready > 0 && fds[0].ready != 0 && read_byte(key)) return key;
    if (ready == 0 && !wait) return std::nullopt;
  }
}

bool PipeKeyboard::read_byte(Key& key) {
  // One byte per read: what follows the last key used stays in the stream
  // for whoever reads it next.
  unsigned char byte;
  const os::Count count = os::system().read(os::Wait::None, fd_, &byte, 1);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (count <= 0) {
    ended_ = true;
    key = Key::end_of_input();
    return true;
  }
  const bool lf_after_cr = byte == ascii::kLineFeed && after_cr_;
  after_cr_ = byte == ascii::kCarriageReturn;
  if (lf_after_cr) return false;
  key = Key::typed(byte == ascii::kLineFeed ? ascii::kCarriageReturn : byte);
  return true;
}

}  // namespace mero::terminal

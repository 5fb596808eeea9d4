#include "terminal/tty_keyboard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "failure/failure.h"
#include "os/os.h"
#include "terminal/write_all.h"
#include "text/wiped_string.h"

namespace mero::terminal {
namespace {

using Clock = KeyDecoder::Clock;

KeyDecoder::Time now() { return os::system().now(); }

// Milliseconds until `deadline`, rounded up so that the wait never ends
// just short of it.
int milliseconds_until(KeyDecoder::Time deadline) {
  const auto left = deadline - now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

TtyKeyboard::TtyKeyboard(int fd, Interrupts* interrupts, RawMode::TypedAhead typed_ahead,
                         std::optional<TypedBytes> typed)
    : fd_(fd), interrupts_(interrupts), typed_ahead_(typed_ahead), decoder_(typed) {}

std::optional<Key> TtyKeyboard::poll_key() {
  // A read that brought a single key was a typist's key: the next one comes
  // far later than this question, while a paste or keys typed ahead arrive
  // many to a read. So once that key is taken, "none waiting" is answered
  // without asking the terminal; a key typed meanwhile waits there for
  // wait_key, as does a signal.
  if (keys_.empty() && std::exchange(lone_key_read_, false)) return std::nullopt;
  if (keys_.empty()) pump(0);
  if (keys_.empty()) return std::nullopt;
  return take_first(keys_);
}

Key TtyKeyboard::wait_key() {
  while (keys_.empty()) {
    const auto deadline = decoder_.deadline();
    pump(deadline ? milliseconds_until(*deadline) : -1);
  }
  return take_first(keys_);
}

void TtyKeyboard::discard_keys() {
  lone_key_read_ = false;
  wipe_keys(keys_);
  decoder_.clear();
  // A terminal that refuses the flush has hung up: the next read says so.
  (void)os::system().flush_input(fd_);
  typed_ahead_.bytes = 0;
  drop_waiting_interrupts(interrupts_);
}

bool TtyKeyboard::take_typed_break() {
  read_input();
  while (const auto key = decoder_.next(now())) keys_.push_back(*key);
  return std::any_of(keys_.begin(), keys_.end(), [](const Key& key) {
    return key.kind == Key::Kind::Break || key.is_character(kCtrlC);
  });
}

void TtyKeyboard::refuse_paste(std::uint8_t paste) {
  drop_paste(keys_, paste);
  decoder_.refuse_paste(paste);
}

void TtyKeyboard::pump(int timeout_ms) {
  os::Watch fds[2] = {{fd_, os::kReadable}, {interrupts_ ? interrupts_->fd() : -1, os::kReadable}};
  const int ready = os::system().wait(os::Wait::Keys, fds, interrupts_ ? 2 : 1, timeout_ms);
  const bool got_input = ready > 0 && fds[0].ready != 0;
  if (got_input) read_input();
  const std::size_t queued = keys_.size();
  while (const auto key = decoder_.next(now())) keys_.push_back(*key);
  if (ready > 0 && interrupts_ && fds[1].ready != 0) {
    if (const auto key = interrupts_->handle()) keys_.push_back(*key);
  }
  // Bytes held back may still make a key, or time out into one.
  lone_key_read_ = got_input && keys_.size() == queued + 1 && !decoder_.deadline();
}

void TtyKeyboard::ask_for_replies(int output, std::function<void(std::uint8_t)> style_found) {
  write_all(output, KeyDecoder::kReplyQuestions);
  await_replies(std::move(style_found));
}

void TtyKeyboard::await_replies(std::function<void(std::uint8_t)> style_found) {
  decoder_.await_replies();
  style_found_ = std::move(style_found);
  answers_due_ = now() + kAnswerTime;
}

void TtyKeyboard::settle_replies() {
  while (decoder_.awaiting_replies()) {
    const int left = milliseconds_until(answers_due_);
    if (left == 0) return;
    os::Watch input{fd_, os::kReadable};
    const int ready = os::system().wait(os::Wait::None, &input, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char byte = 0;
    if (os::system().read(os::Wait::None, fd_, &byte, 1) != 1) return;  // a hangup: nothing more will come
    take_bytes(&byte, 1);
  }
}

void TtyKeyboard::take_bytes(char* bytes, std::size_t count) {
  lone_key_read_ = false;
  const auto ahead = std::min(typed_ahead_.bytes, count);
  if (typed_ahead_.enter_as_lf) std::replace(bytes, bytes + ahead, '\n', '\r');
  typed_ahead_.bytes -= ahead;
  decoder_.feed(std::string_view(bytes, count), now());
  wipe_bytes(bytes, count);  // they may be a passphrase
  if (style_found_ && decoder_.cursor_style()) {
    style_found_(*decoder_.cursor_style());
    style_found_ = nullptr;
  }
}

void TtyKeyboard::read_input() {
  char bytes[4096];
  const os::Count count = os::system().read(os::Wait::None, fd_, bytes, sizeof bytes);
  if (count > 0) {
    take_bytes(bytes, static_cast<std::size_t>(count));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    // End of file or EIO: the terminal is gone.
    throw Terminated{SIGHUP};
  }
}

bool knows_control_strings(const char* term) {
  return term == nullptr || !std::string_view(term).starts_with("linux");
}

}  // namespace mero::terminal

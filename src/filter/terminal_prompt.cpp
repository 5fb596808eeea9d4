#include "filter/terminal_prompt.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "dialogue/line_editor.h"
#include "failure/failure.h"
#include "host/fatal_signals.h"
#include "host/signal_table.h"
#include "host/signals.h"
#include "os/os.h"
#include "terminal/interrupts.h"
#include "terminal/line_feed.h"
#include "terminal/raw_mode.h"
#include "terminal/tty_keyboard.h"
#include "terminal/write_all.h"

namespace mero::filter {
namespace {

// The answer, masked, drawn with the few controls every terminal has: CR,
// cursor up, down and forward, and blanks over stars no longer there. It
// starts in column 1 and may wrap over several rows of `width` columns;
// after a star in the last column the terminal waits to wrap, still on
// that row. Only the answer's length and cursor are kept, never its
// characters.
class MaskedLine final : public LineView {
 public:
  // `sudden_end` hears, before each write, the bytes that would end the
  // answer from what the terminal then shows: for a fatal signal's handler.
  MaskedLine(int fd, int width, std::string_view line_end,
             std::function<void(std::string_view)> sudden_end)
      : fd_(fd),
        width_(static_cast<std::size_t>(width)),
        line_end_(line_end),
        sudden_end_(std::move(sudden_end)) {
    sudden_end_(end_bytes());
  }

  void draw(std::string_view chars, std::size_t cursor, bool, std::size_t,
            std::size_t old_length) override {
    length_ = chars.size();
    cursor_ = cursor;
    put(old_length);
  }
  void bell() override { pending_ += '\a'; }
  void toggle_labels() override {}
  void flush() override {
    sudden_end_(end_bytes());
    terminal::write_all(fd_, pending_);
    pending_.clear();
  }

  // The answer drawn again from column 1 of the row the cursor is on.
  void redraw() {
    row_ = 0;
    put(0);
    flush();
  }
  // The cursor to the start of a line of its own below the answer, unless
  // it is there already.
  void leave() {
    if (left_) return;
    left_ = true;
    pending_ += end_bytes();
    row_ = 0;
    sudden_end_("");
    terminal::write_all(fd_, pending_);
    pending_.clear();
  }

 private:
  void put(std::size_t old_length) {
    left_ = false;
    to_row(0);
    pending_.append(length_, '*');
    const std::size_t end = std::max(length_, old_length);
    pending_.append(end - length_, ' ');
    row_ = last_row(end);
    // The cursor after the last character stays where writing left it.
    if (cursor_ == end) return;
    to_row(cursor_ / width_);
    if (cursor_ % width_ > 0) pending_ += "\x1b[" + std::to_string(cursor_ % width_) + "C";
  }
  std::size_t last_row(std::size_t length) const {
    return length == 0 ? 0 : (length - 1) / width_;
  }
  // From the cursor's row down past the answer's last row.
  std::string end_bytes() const {
    const std::size_t below = last_row(length_) > row_ ? last_row(length_) - row_ : 0;
    std::string bytes = below > 0 ? "\x1b[" + std::to_string(below) + "B" : "";
    return bytes.append(line_end_);
  }
  // To column 1 of row `row` of the answer, from the row the cursor is on.
  void to_row(std::size_t row) {
    pending_ += '\r';
    if (row_ > row) pending_ += "\x1b[" + std::to_string(row_ - row) + "A";
    row_ = row;
  }

  int fd_;
  std::size_t width_;
  std::string_view line_end_;
  std::function<void(std::string_view)> sudden_end_;
  std::size_t length_ = 0;  // of the answer
  std::size_t cursor_ = 0;
  std::size_t row_ = 0;  // the answer's row the cursor is on
  bool left_ = false;    // the cursor is on the line below the answer
  std::string pending_;
};

// The signals while an answer is typed, as the signal table says: a stop
// gives the terminal back as found below the answer, and once the run goes
// on (a continue, also after a stop from outside) the question and the
// answer are drawn again on fresh lines.
class PromptInterrupts final : public terminal::Interrupts, private host::SignalResponses {
 public:
  PromptInterrupts(host::Signals& signals, terminal::RawMode& raw_mode, MaskedLine& line,
                   std::function<void()> ask_again)
      : signals_(signals), raw_mode_(raw_mode), line_(line), ask_again_(std::move(ask_again)) {}

  int fd() const override { return signals_.fd(); }
  std::optional<Key> handle() override {
    std::optional<Key> key;
    for (const int signo : signals_.take()) {
      if (const auto given = host::respond_to(signo, *this)) key = given;
    }
    return key;
  }

 private:
  void stop() override {
    line_.leave();
    if (!raw_mode_.restore()) throw Terminated{SIGHUP};
    signals_.stop();
    resume();
  }
  void resume() override {
    if (!raw_mode_.restore() || !raw_mode_.enter()) throw Terminated{SIGHUP};
    line_.leave();
    ask_again_();
    line_.redraw();
  }
  void resize() override {}

  host::Signals& signals_;
  terminal::RawMode& raw_mode_;
  MaskedLine& line_;
  std::function<void()> ask_again_;
};

// The handlers of the run for as long as one answer is typed.
class InstalledSignals {
 public:
  InstalledSignals() { signals_.install(); }
  ~InstalledSignals() {
    try {
      signals_.restore();
    } catch (const std::system_error&) {
      // The handlers found stay replaced by ones that only record: the run
      // ends soon, and the terminal matters more.
    }
  }
  host::Signals& signals() { return signals_; }

 private:
  host::Signals signals_;
};

}  // namespace

std::unique_ptr<TerminalPrompt> TerminalPrompt::open() {
  const int fd = os::system().open_controlling_terminal();
  if (fd < 0) return nullptr;
  return on(fd);
}

std::unique_ptr<TerminalPrompt> TerminalPrompt::on(int fd) {
  if (!os::system().is_terminal(fd)) {
    os::system().close(fd);
    return nullptr;
  }
  // The modes of the answer keep the terminal's output processing: where it
  // turns LF into CR LF, a LF alone ends a line.
  return std::unique_ptr<TerminalPrompt>(
      new TerminalPrompt(fd, terminal::line_feed_returns(fd) ? "\n" : "\r\n"));
}

TerminalPrompt::~TerminalPrompt() { os::system().close(fd_); }

int TerminalPrompt::width() const {
  const auto size = os::system().window_size(fd_);
  return size && size->columns > 0 ? size->columns : 80;
}

Text TerminalPrompt::ask(std::string_view question) {
  InstalledSignals installed;
  host::FatalSignals fatal(fd_);
  terminal::RawMode raw_mode(fd_);
  if (!raw_mode.enter()) {
    throw std::system_error(errno, std::generic_category(), "cannot set the terminal's modes");
  }
  fatal.keep_modes(fd_, *raw_mode.saved());
  MaskedLine line(fd_, width(), line_end_,
                  [&fatal](std::string_view bytes) { fatal.set_end_bytes(bytes); });
  // Asked once the terminal no longer echoes: keys typed at once stay hidden.
  say(question);
  PromptInterrupts interrupts(installed.signals(), raw_mode, line, [&] { say(question); });
  terminal::TtyKeyboard keyboard(fd_, &interrupts, raw_mode.typed_ahead());
  LineEditor editor(keyboard, line);
  // However the answer ends, the cursor goes to a line of its own below it.
  struct EndOfAnswer {
    MaskedLine& line;
    ~EndOfAnswer() {
      line.flush();
      line.leave();
    }
  } end_of_answer{line};
  return editor.edit();
}

void TerminalPrompt::say(std::string_view line) {
  std::string shown(line);
  shown += line_end_;
  terminal::write_all(fd_, shown);
}

}  // namespace mero::filter

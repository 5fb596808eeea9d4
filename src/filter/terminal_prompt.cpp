#include "filter/terminal_prompt.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <system_error>

#include "dialogue/line_editor.h"
#include "failure/failure.h"
#include "host/signals.h"
#include "terminal/interrupts.h"
#include "terminal/line_feed.h"
#include "terminal/raw_mode.h"
#include "terminal/tty_keyboard.h"
#include "terminal/write_all.h"

namespace mero::filter {
namespace {

// The answer, masked, drawn with the few controls every terminal has: CR,
// cursor up and cursor forward, and blanks over stars no longer there. It
// starts in column 1 and may wrap over several rows of `width` columns;
// after a star in the last column the terminal waits to wrap, still on
// that row.
class MaskedLine final : public LineView {
 public:
  MaskedLine(int fd, int width) : fd_(fd), width_(static_cast<std::size_t>(width)) {}

  void draw(std::string_view chars, std::size_t cursor, bool, std::size_t,
            std::size_t old_length) override {
    to_row(0);
    pending_.append(chars.size(), '*');
    const std::size_t end = std::max(chars.size(), old_length);
    pending_.append(end - chars.size(), ' ');
    row_ = end == 0 ? 0 : (end - 1) / width_;
    // The cursor after the last character stays where writing left it.
    if (cursor == end) return;
    to_row(cursor / width_);
    if (cursor % width_ > 0) pending_ += "\x1b[" + std::to_string(cursor % width_) + "C";
  }
  void bell() override { pending_ += '\a'; }
  void toggle_labels() override {}
  void flush() override {
    terminal::write_all(fd_, pending_);
    pending_.clear();
  }

 private:
  // To column 1 of row `row` of the answer, from the row the cursor is on.
  void to_row(std::size_t row) {
    pending_ += '\r';
    if (row_ > row) pending_ += "\x1b[" + std::to_string(row_ - row) + "A";
    row_ = row;
  }

  int fd_;
  std::size_t width_;
  std::size_t row_ = 0;  // the answer's row the cursor is on
  std::string pending_;
};

// The signals while an answer is typed: SIGINT is Ctrl-C; a stop from
// outside gives the terminal back as found until the run goes on.
class PromptInterrupts final : public terminal::Interrupts {
 public:
  PromptInterrupts(host::Signals& signals, terminal::RawMode& raw_mode)
      : signals_(signals), raw_mode_(raw_mode) {}

  int fd() const override { return signals_.fd(); }
  std::optional<Key> handle() override {
    std::optional<Key> key;
    for (const int signo : signals_.take()) {
      switch (signo) {
        case SIGINT:
          key = Key::ctrl_break();
          break;
        case SIGTERM:
        case SIGHUP:
        case SIGQUIT:
          throw Terminated{signo};
        case SIGTSTP:
          if (!raw_mode_.restore()) throw Terminated{SIGHUP};
          signals_.stop();
          [[fallthrough]];
        case SIGCONT:
          if (!raw_mode_.restore() || !raw_mode_.enter()) throw Terminated{SIGHUP};
          break;
        default:
          break;
      }
    }
    return key;
  }

 private:
  host::Signals& signals_;
  terminal::RawMode& raw_mode_;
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
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  if (isatty(fd) != 1) {
    (void)::close(fd);
    return nullptr;
  }
  // The modes of the answer keep the terminal's output processing: where it
  // turns LF into CR LF, a LF alone ends a line.
  return std::unique_ptr<TerminalPrompt>(
      new TerminalPrompt(fd, terminal::line_feed_returns(fd) ? "\n" : "\r\n"));
}

TerminalPrompt::~TerminalPrompt() { (void)::close(fd_); }

int TerminalPrompt::width() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

Text TerminalPrompt::ask(std::string_view question) {
  InstalledSignals installed;
  terminal::RawMode raw_mode(fd_);
  if (!raw_mode.enter()) {
    throw std::system_error(errno, std::generic_category(), "cannot set the terminal's modes");
  }
  // Asked once the terminal no longer echoes: keys typed at once stay hidden.
  say(question);
  PromptInterrupts interrupts(installed.signals(), raw_mode);
  terminal::TtyKeyboard keyboard(fd_, &interrupts, raw_mode.typed_ahead());
  MaskedLine line(fd_, width());
  LineEditor editor(keyboard, line);
  // However the answer ends, the cursor goes to a line of its own below it.
  struct EndOfAnswer {
    MaskedLine& line;
    int fd;
    std::string_view line_end;
    ~EndOfAnswer() {
      line.flush();
      terminal::write_all(fd, line_end);
    }
  } end_of_answer{line, fd_, line_end_};
  return editor.edit();
}

void TerminalPrompt::say(std::string_view line) {
  std::string shown(line);
  shown += line_end_;
  terminal::write_all(fd_, shown);
}

}  // namespace mero::filter

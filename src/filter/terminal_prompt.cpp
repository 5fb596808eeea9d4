#include "filter/terminal_prompt.h"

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
#include "terminal/masked_line.h"
#include "terminal/raw_mode.h"
#include "terminal/tty_keyboard.h"
#include "terminal/write_all.h"

namespace mero::filter {
namespace {

// The signals while an answer is typed, as the signal table says: a stop
// gives the terminal back as found below the answer, and once the run goes
// on (a continue, also after a stop from outside) the question and the
// answer are drawn again on fresh lines.
class PromptInterrupts final : public terminal::Interrupts, private host::SignalResponses {
 public:
  PromptInterrupts(host::Signals& signals, terminal::RawMode& raw_mode, terminal::MaskedLine& line,
                   std::function<void()> ask_again)
      : signals_(signals), raw_mode_(raw_mode), line_(line), ask_again_(std::move(ask_again)) {}

  int fd() const override { return signals_.fd(); }
  std::optional<Key> handle() override { return host::respond_to_each(signals_.take(), *this); }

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
  terminal::MaskedLine& line_;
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
      new TerminalPrompt(fd, terminal::line_end_for(terminal::line_feed_returns(fd))));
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
  terminal::MaskedLine line(fd_, width(), line_end_,
                  [&fatal](std::string_view bytes) { fatal.set_end_bytes(bytes); });
  // Asked once the terminal no longer echoes: keys typed at once stay hidden.
  say(question);
  PromptInterrupts interrupts(installed.signals(), raw_mode, line, [&] { say(question); });
  terminal::TtyKeyboard keyboard(fd_, &interrupts, raw_mode.typed_ahead());
  LineEditor editor(keyboard, line);
  // However the answer ends, the cursor goes to a line of its own below it.
  struct EndOfAnswer {
    terminal::MaskedLine& line;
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

#include "host/linux_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <string_view>
#include <system_error>
#include <utility>

#include "failure/failure.h"
#include "host/error_line.h"
#include "os/os.h"
#include "terminal/line_feed.h"
#include "terminal/pipe_keyboard.h"
#include "terminal/write_all.h"

namespace mero::host {
namespace {

// On a screen the console has exactly the terminal's size. Without one
// nothing is drawn, and a size given by a terminal on standard input alone
// is only raised to the smallest.
TerminalSize console_size(TerminalSize terminal, bool screens) {
  if (screens) return terminal;
  return {std::max(terminal.width, kSmallestWidth), std::max(terminal.height, kSmallestHeight)};
}

bool same_terminal(int a, int b) {
  const auto first = os::system().character_device(a);
  return first && first == os::system().character_device(b);
}

}  // namespace

LinuxHost::LinuxHost(bool input_is_tty, bool output_is_tty, bool screens, TerminalSize terminal,
                     terminal::Charset charset)
    : input_is_tty_(input_is_tty),
      output_is_tty_(output_is_tty),
      terminal_(terminal),
      console_(console_size(terminal, screens)),
      charset_(std::move(charset)),
      fatal_signals_(screens ? kOutput : -1) {
  signals_.install();
  if (screens) {
    tty_display_ = std::make_unique<terminal::TtyDisplay>(
        kOutput, terminal_.width, terminal_.height, charset_.glyphs,
        [this](std::string_view bytes) { fatal_signals_.set_end_bytes(bytes); });
  } else {
    // Raw mode leaves output processing as found: on a terminal each line
    // ends as its output processing needs. A file or a pipe that refuses
    // the transcript ends the run; a terminal that has gone ends it by its
    // hangup.
    transcript_ = std::make_unique<terminal::TranscriptDisplay>(kOutput, "\n", !output_is_tty_);
    if (output_is_tty_) transcript_->on_terminal(terminal::line_feed_returns(kOutput));
  }
  terminal::Interrupts* interrupts = this;
  if (input_is_tty_) {
    if (!raw_mode_.enter()) {
      throw StartRefused(system_message("cannot set the terminal's modes", errno));
    }
    fatal_signals_.keep_modes(kInput, *raw_mode_.saved());
    auto keyboard = std::make_unique<terminal::TtyKeyboard>(kInput, interrupts,
                                                            raw_mode_.typed_ahead(), charset_.typed);
    tty_keyboard_ = keyboard.get();
    keyboard_ = std::move(keyboard);
    if (tty_display_ && same_terminal(kInput, kOutput) && terminal::knows_control_strings(os::system().environment("TERM"))) {
      ask_cursor_style();
    }
  } else {
    keyboard_ = std::make_unique<terminal::PipeKeyboard>(kInput, interrupts);
  }
}

// Asked when the run takes a terminal it draws on: its cursor style, to give
// it back at the end.
void LinuxHost::ask_cursor_style() {
  tty_keyboard_->ask_for_replies(kOutput, [this](std::uint8_t style) {
    tty_display_->keep_found_style(style);
  });
}

void LinuxHost::restore() {
  if (restored_) return;
  restored_ = true;
  if (tty_keyboard_) tty_keyboard_->settle_replies();
  if (tty_display_) tty_display_->finish();
  if (!raw_mode_.restore()) {
    write_error_line(system_message("cannot restore the terminal's modes", errno));
  }
  fatal_signals_.restore();
  try {
    signals_.restore();
  } catch (const std::system_error& error) {
    write_error_line(error.what());
  }
}

bool LinuxHost::until_ready(int fd, short events) {
  if (!ending_) {
    watch(fd, events, -1);
    return true;
  }
  os::Watch ready{fd, events};
  return os::system().wait(os::Wait::None, &ready, 1, 0) > 0;
}

void LinuxHost::watch(int fd, short events, int timeout_ms) {
  for (;;) {
    // A standard input on a pipe holds the input to come, not keys typed
    // meanwhile: it is not read ahead.
    os::Watch fds[3] = {
        {events != 0 ? fd : -1, events}, {signals_.fd(), os::kReadable}, {-1, os::kReadable}};
    if (tty_keyboard_ && !same_terminal(fd, kInput)) fds[2].fd = kInput;
    const int ready = os::system().wait(os::Wait::File, fds, 3, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    // The wait itself failing leaves nothing to watch with: the transfer then
    // waits or fails on its own.
    if (ready <= 0) return;
    // SIGINT gives Ctrl-Break: a break here as at a line input.
    if (fds[1].ready != 0 && handle()) throw Break{};
    if (fds[2].ready != 0 && tty_keyboard_->take_typed_break()) throw Break{};
    if (events == 0 || fds[0].ready != 0) return;
  }
}

std::optional<Key> LinuxHost::handle() { return respond_to_each(signals_.take(), *this); }

// SIGTSTP from outside (raw mode turns Ctrl-Z itself into a character): the
// terminal as found, the stop, and the terminal taken again once running.
// The kernel does not stop an orphaned process group; then the terminal is
// taken back at once.
void LinuxHost::stop() {
  if (tty_keyboard_) tty_keyboard_->settle_replies();
  if (tty_display_) tty_display_->release();
  if (!raw_mode_.restore()) throw Terminated{SIGHUP};
  signals_.stop();
  take_terminal_again();
}

// After a stop (ours, or SIGSTOP from outside): raw mode again and the whole
// screen repainted, whatever the shell did to the terminal meanwhile. After
// a SIGSTOP raw mode still counts as on, but the shell will have put its own
// modes back: it is left and entered again, from the state found at start.
void LinuxHost::take_terminal_again() {
  // A terminal whose modes can no longer be set has gone away, as after a
  // hangup; the run cannot go on reading keys from it.
  if (input_is_tty_ && (!raw_mode_.restore() || !raw_mode_.enter())) throw Terminated{SIGHUP};
  if (tty_display_) tty_display_->resume();
  // Whoever had the terminal meanwhile may have changed what a LF does.
  if (transcript_ && output_is_tty_) transcript_->on_terminal(terminal::line_feed_returns(kOutput));
}

void LinuxHost::resize() {
  if (!tty_display_) return;
  if (const auto size = terminal_size(kOutput)) {
    terminal_ = *size;
    tty_display_->resize(size->width, size->height);
  }
}

}  // namespace mero::host

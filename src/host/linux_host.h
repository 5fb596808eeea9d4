#pragma once
// LinuxHost: the Host of a run once it has started: the display and keyboard
// on standard output and input, and what the run does when a signal comes
// or a file transfer has to wait.

#include <memory>
#include <optional>

#include "host/fatal_signals.h"
#include "host/host.h"
#include "host/signal_table.h"
#include "host/signals.h"
#include "host/terminal_size.h"
#include "terminal/charset.h"
#include "terminal/interrupts.h"
#include "terminal/raw_mode.h"
#include "terminal/transcript_display.h"
#include "terminal/tty_display.h"
#include "terminal/tty_keyboard.h"

namespace mero::host {

inline constexpr int kInput = 0;
inline constexpr int kOutput = 1;

class LinuxHost final : public Host, private terminal::Interrupts, private SignalResponses {
 public:
  // `screens`: standard output is a terminal that is drawn on (not
  // TERM=dumb); `terminal`: its size, or the size to give the console;
  // `charset`: the terminal's, for the screens drawn and the keys typed.
  // Throws StartRefused when the terminal's modes cannot be set, and
  // std::system_error when the signals cannot.
  LinuxHost(bool input_is_tty, bool output_is_tty, bool screens, TerminalSize terminal,
            terminal::Charset charset);
  ~LinuxHost() override { restore(); }

  Display display() override {
    return tty_display_ ? Display(*tty_display_) : Display(*transcript_);
  }
  Keyboard& keyboard() override { return *keyboard_; }
  int width() const override { return console_.width; }
  int height() const override { return console_.height; }
  bool interactive() const override { return input_is_tty_ && output_is_tty_; }
  bool output_is_terminal() const override { return output_is_tty_; }
  int output_refusal() const override { return transcript_ ? transcript_->refusal() : 0; }
  bool until_ready(int fd, short events) override;
  void check(int fd) override {
    if (!ending_) watch(fd, 0, 0);
  }
  void enter_end() override { ending_ = true; }
  void restore() override;

 private:
  int fd() const override { return signals_.fd(); }
  std::optional<Key> handle() override;
  // Waits up to `timeout_ms` (-1: no limit) for `fd` to be ready for
  // `events` (none: not waited for), acting on the signals and typed breaks
  // that arrive meanwhile.
  void watch(int fd, short events, int timeout_ms);
  void ask_cursor_style();
  void stop() override;
  void resume() override { take_terminal_again(); }
  void resize() override;
  void take_terminal_again();

  const bool input_is_tty_;
  const bool output_is_tty_;
  TerminalSize terminal_;
  TerminalSize console_;
  const terminal::Charset charset_;
  Signals signals_;
  FatalSignals fatal_signals_;
  terminal::RawMode raw_mode_{kInput};
  std::unique_ptr<terminal::TtyDisplay> tty_display_;        // a terminal that moves its cursor
  std::unique_ptr<terminal::TranscriptDisplay> transcript_;  // a file, a pipe, or TERM=dumb
  terminal::TtyKeyboard* tty_keyboard_ = nullptr;            // keyboard_ when it is a terminal
  std::unique_ptr<Keyboard> keyboard_;
  bool restored_ = false;
  bool ending_ = false;  // enter_end() was called
};

}  // namespace mero::host

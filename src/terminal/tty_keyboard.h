#pragma once
// TtyKeyboard: keys from a terminal in raw mode. Reads whatever the terminal
// holds in big chunks and decodes it, so keys typed ahead are all kept in
// order; wakes for signals while it waits. Takes the terminal's answers to
// the start's questions out of the keys.

#include <chrono>
#include <cstdint>
#include <functional>

#include "dialogue/keyboard.h"
#include "terminal/key_decoder.h"
#include "terminal/key_queue.h"
#include "terminal/raw_mode.h"
#include "terminal/interrupts.h"

namespace mero::terminal {

class TtyKeyboard : public Keyboard {
 public:
  // `interrupts` may be null: then only the terminal is watched.
  // `typed_ahead`: the bytes waiting before raw mode, read first; where the
  // terminal made Enter an LF in them, the LF is Enter again. `typed`: what
  // typed bytes above 127 stand for; nothing when they are UTF-8.
  TtyKeyboard(int fd, Interrupts* interrupts, RawMode::TypedAhead typed_ahead = {},
              std::optional<TypedBytes> typed = std::nullopt);

  std::optional<Key> poll_key() override;
  // Throws Terminated{SIGHUP} when the terminal hangs up.
  Key wait_key() override;
  // Drops the decoded keys, the bytes held back and the terminal's input queue.
  void discard_keys() override;
  // For a wait elsewhere that the terminal woke: takes what it holds into
  // the queue, and tells whether a break (Ctrl-C, Ctrl-Break) is waiting
  // there. Throws Terminated{SIGHUP} when the terminal hangs up.
  bool take_typed_break();
  void refuse_paste(std::uint8_t paste) override;
  bool paste_goes_on(std::uint8_t paste) const override {
    return paste != 0 && decoder_.paste() == paste;
  }

  // How long after the questions their answers are still waited for at the
  // end: a terminal at the far end of a slow link answers within it, and a
  // silent one costs at most this, and only to a run shorter than it.
  static constexpr std::chrono::milliseconds kAnswerTime{500};

  // Asks the terminal on `output` (this keyboard's own) the questions of
  // KeyDecoder::kReplyQuestions, then awaits their answers.
  void ask_for_replies(int output, std::function<void(std::uint8_t)> style_found);
  // The terminal has just been asked for its cursor style, then for its
  // device attributes. Their answers give no key; `style_found` hears the
  // style once the terminal has told it.
  void await_replies(std::function<void(std::uint8_t)> style_found);
  // Before the terminal is given back: an answer still on its way would
  // reach the shell as typed input. Reads on, one byte at a time so that
  // keys typed after the answers stay for the shell, until the answers are
  // all in, or kAnswerTime after the questions at the latest. The keys read
  // meanwhile stay queued. Never throws.
  void settle_replies();

 private:
  // Waits up to `timeout_ms` (-1: no limit) for input or a signal, then takes
  // what arrived.
  void pump(int timeout_ms);
  void read_input();
  // Takes `count` bytes just read: decodes them, then wipes them.
  void take_bytes(char* bytes, std::size_t count);

  int fd_;
  Interrupts* interrupts_;
  RawMode::TypedAhead typed_ahead_;
  KeyDecoder decoder_;
  KeyQueue keys_;
  std::function<void(std::uint8_t)> style_found_;
  std::chrono::steady_clock::time_point answers_due_{};
  // The last pump read exactly one key and holds no bytes back; cleared by
  // the poll it spares and by every other intake of bytes.
  bool lone_key_read_ = false;
};

// Whether the terminal that TERM names takes control strings; the Linux
// console has none and would print the questions. Null: no TERM, taken as yes.
bool knows_control_strings(const char* term);

}  // namespace mero::terminal

#pragma once
// TtyKeyboard: keys from a terminal in raw mode. Reads whatever the terminal
// holds in big chunks and decodes it, so keys typed ahead are all kept in
// order; wakes for signals while it waits.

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

 private:
  // Waits up to `timeout_ms` (-1: no limit) for input or a signal, then takes
  // what arrived.
  void pump(int timeout_ms);
  void read_input();

  int fd_;
  Interrupts* interrupts_;
  RawMode::TypedAhead typed_ahead_;
  KeyDecoder decoder_;
  KeyQueue keys_;
};

}  // namespace mero::terminal

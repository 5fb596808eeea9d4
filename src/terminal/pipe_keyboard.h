#pragma once
// PipeKeyboard: standard input is a file or a pipe. Every byte is a key as the
// typed character, with no escape decoding; a line feed ends a line like CR
// (CR LF counts once); the end of the stream is Key::end_of_input().

#include <deque>

#include "dialogue/keyboard.h"
#include "terminal/interrupts.h"

namespace mero::terminal {

class PipeKeyboard : public Keyboard {
 public:
  // `interrupts` may be null: then only the stream is watched.
  PipeKeyboard(int fd, Interrupts* interrupts);

  std::optional<Key> poll_key() override;
  Key wait_key() override;
  // Drops the keys that signals gave. The stream's bytes are the input to
  // come, not keys typed ahead: they stay unread.
  void discard_keys() override;

 private:
  // One key, waiting for it or not.
  std::optional<Key> next(bool wait);
  // Reads one byte; false when that byte gives no key of its own.
  bool read_byte(Key& key);

  int fd_;
  Interrupts* interrupts_;
  std::deque<Key> keys_;
  bool after_cr_ = false;
  bool ended_ = false;
};

}  // namespace mero::terminal

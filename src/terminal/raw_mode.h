#pragma once
// RawMode: a terminal (the dialogue's standard input, the filter's /dev/tty)
// without echo, line editing or the signal keys, so that every key reaches
// the program at once; and back again exactly as it was found.

#include <cstddef>

#include "os/modes.h"

namespace mero::terminal {

class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {}
  ~RawMode() { (void)restore(); }  // nobody is left to tell
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // Saves the terminal's state the first time, then switches to raw mode at
  // once (TCSANOW): keys typed before stay in the input queue. Entering again
  // after restore() starts from the state first saved. False when the fd is
  // no terminal.
  bool enter();
  // The saved state back, exactly. Does nothing when not in raw mode. False
  // (with errno set) when the terminal refused it.
  bool restore();

  // The state found by the first enter(); null before.
  const os::Modes* saved() const { return saved_ ? &original_ : nullptr; }

  // The bytes already waiting when raw mode was first entered. They were
  // typed under the terminal's own settings, which may have turned the
  // Enter key's CR into LF.
  struct TypedAhead {
    std::size_t bytes = 0;
    bool enter_as_lf = false;
  };
  const TypedAhead& typed_ahead() const { return typed_ahead_; }

 private:
  int fd_;
  bool saved_ = false;
  bool active_ = false;
  os::Modes original_{};
  TypedAhead typed_ahead_;
};

}  // namespace mero::terminal

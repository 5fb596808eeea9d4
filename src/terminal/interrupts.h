#pragma once
// Interrupts: what a waiting keyboard is woken by besides its input (the
// signals of the run), and acts on outside any signal handler.

#include <optional>

#include "dialogue/key.h"

namespace mero::terminal {

class Interrupts {
 public:
  virtual ~Interrupts() = default;
  // The descriptor that becomes readable when something arrived.
  virtual int fd() const = 0;
  // Acts on what arrived. Gives a key for the keyboard to return (Ctrl-Break
  // for SIGINT), or nothing; throws Terminated for a terminating signal.
  virtual std::optional<Key> handle() = 0;
};

// For discarding keys typed ahead: acts on the interrupts already waiting,
// and drops the key they give (the Ctrl-Break of a SIGINT), as a key typed ahead.
void drop_waiting_interrupts(Interrupts* interrupts);

}  // namespace mero::terminal

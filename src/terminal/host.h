#pragma once
// Host: the Linux side of one run. Picks the display for standard output (a
// terminal or a transcript) and the keyboard for standard input (decoded
// terminal keys or plain bytes), owns raw mode and the signal handlers, and
// gives the terminal back exactly as it found it.

#include <memory>

#include "dialogue/display.h"
#include "dialogue/keyboard.h"

namespace mero::terminal {

class Host {
 public:
  virtual ~Host() = default;

  // Takes standard input and output as they are: raw mode (TCSANOW) when
  // standard input is a terminal, handlers for the signals.
  static std::unique_ptr<Host> open();

  // A terminal's grid display, or the transcript when standard output is no terminal.
  virtual Display display() = 0;
  virtual Keyboard& keyboard() = 0;
  // The console size: the terminal's at start, 80x25 when it gives none.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // True when standard input and standard output are both terminals.
  virtual bool interactive() const = 0;
  // Throws Terminated when a terminating signal has arrived while no key was
  // awaited; cheap (no system call) when none has. The other signals then
  // waiting are acted on too; Ctrl-Break from outside is dropped, since no
  // line is being entered.
  virtual void act_on_signals() = 0;
  // Terminal modes, scroll region and cursor shape back as found. Safe to
  // call more than once.
  virtual void restore() = 0;
};

}  // namespace mero::terminal

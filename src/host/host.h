#pragma once
// Host: the Linux side of one run. Picks the display for standard output (a
// terminal or a transcript) and the keyboard for standard input (decoded
// terminal keys or plain bytes), owns raw mode and the signal handlers, is
// where file transfers wait, and gives the terminal back exactly as found.

#include <memory>
#include <stdexcept>

#include "dialogue/display.h"
#include "dialogue/keyboard.h"
#include "os/posix_file_system.h"

namespace mero::host {

// Why a run could not start; nothing has been drawn and the terminal is as
// it was found.
class StartRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The smallest terminal a run starts on: the longest message the dialogue
// shows at once, the passkey refusal of 62 characters, still fits whole in
// the viewport (every row but the last, which output never writes).
inline constexpr int kSmallestWidth = 20;
inline constexpr int kSmallestHeight = 5;

// The host is also where a file transfer waits (os::TransferWaits): until
// `fd` is ready it acts on the signals and watches the keyboard, unless `fd`
// is that very terminal (its typed bytes are then the file's). It throws
// Break for SIGINT or a Ctrl-C typed at the terminal (the other keys typed
// stay queued for the next input), and Terminated for a terminating signal.
// After enter_end(), until_ready returns false at once when `fd` is not
// ready, and check does nothing.
class Host : public os::TransferWaits {
 public:
  virtual ~Host() = default;

  // Takes standard input and output as they are: raw mode (TCSANOW) when
  // standard input is a terminal, handlers for the signals. Throws
  // StartRefused, before it changes anything, when standard output is a
  // terminal smaller than kSmallestWidth x kSmallestHeight, or when the
  // terminal's modes or the signals cannot be set.
  static std::unique_ptr<Host> open();

  // A terminal's grid display, or the transcript when standard output is no terminal.
  virtual Display display() = 0;
  virtual Keyboard& keyboard() = 0;
  // The console size: the terminal's at start, 80x25 when it gives none.
  // On a terminal, exactly its size; one that reports 0x0 at start is
  // given up to kLateSizeWait to get its size.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // True when standard input and standard output are both terminals.
  virtual bool interactive() const = 0;
  virtual bool output_is_terminal() const = 0;
  // The errno value of the write that the transcript on a file or a pipe
  // refused, which ended the run; 0 when none was.
  virtual int output_refusal() const = 0;
  // The run has ended and its end begins (the report, the files closed, the
  // key wait): from now on a file transfer neither waits nor acts on
  // signals, so that a file nobody reads cannot hold the end up. The
  // signals are left for the end's key wait.
  virtual void enter_end() = 0;
  // Terminal modes, scroll region and cursor shape back as found. Safe to
  // call more than once.
  virtual void restore() = 0;
};

}  // namespace mero::host

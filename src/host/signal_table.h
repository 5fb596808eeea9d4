#pragma once
// The signal table: what a run does on each signal, for the dialogue and the
// filter's terminal prompt alike, and the one place that acts on it.

#include <optional>
#include <vector>

#include "dialogue/key.h"

namespace mero::host {

enum class OnSignal {
  Default,    // left as found: SIGKILL, SIGSTOP, and the signals that end nothing
  Ignore,     // its error is reported as a failure instead (SIGPIPE, SIGXFSZ)
  Break,      // Ctrl-Break (SIGINT)
  Terminate,  // the run ends cleanly, the terminal given back, status 128 + N
  Die,        // an abort or a fault: the terminal given back in the handler,
              // then the process ends by the same signal
  Stop,       // the terminal given back, then stopped (SIGTSTP)
  Resume,     // the terminal taken again and drawn anew (SIGCONT)
  Resize,     // the terminal's new size (SIGWINCH)
};

// What the run does on signal `signo`; every real-time signal terminates.
OnSignal on_signal(int signo);

// Every signal that `on_signal` gives `action`, in number order.
std::vector<int> signals_with(OnSignal action);

// A break or a termination: the signal also interrupts a blocking call, so
// that the run never waits on once it has come.
bool ends_the_run(int signo);

// What a run does to its terminal when a recorded signal asks it to.
class SignalResponses {
 public:
  virtual void stop() = 0;
  virtual void resume() = 0;
  virtual void resize() = 0;

 protected:
  ~SignalResponses() = default;
};

// Acts on a signal that the handler recorded, as the table says: gives
// Ctrl-Break for a break, throws Terminated for a termination, else has
// `responses` do what the signal asks and gives nothing.
std::optional<Key> respond_to(int signo, SignalResponses& responses);
// Acts on each of `signals` in turn, oldest first; gives the last key given.
std::optional<Key> respond_to_each(const std::vector<int>& signals, SignalResponses& responses);

}  // namespace mero::host

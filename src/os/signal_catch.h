#pragma once
// How the run catches signals, as the system gives them: the signal pipe,
// which records the signals that the run acts on outside any handler, and
// the fatal catch, whose handler does the run's last words and gives the
// terminal back before the process dies by an abort or a fault. The host says
// which signal is taken how.

#include <string_view>
#include <vector>

#include "os/modes.h"

namespace mero::os {

// How the signal pipe takes one signal.
enum class Catch {
  Ignore,        // ignored, so that its error is reported instead (EPIPE, EFBIG)
  Record,        // recorded; a blocking call goes on (SA_RESTART)
  RecordEnding,  // recorded, and the run is ending: it interrupts a blocking
                 // call, marks the ending pipe and notes the ending for good
};

struct SignalCatch {
  int signo;
  Catch how;
};

class SignalPipe {
 public:
  virtual ~SignalPipe() = default;

  // Installs the handlers (saving the ones found). A signal ignored at
  // start, as nohup leaves SIGHUP, stays ignored. Throws std::system_error.
  virtual void install() = 0;
  // The handlers found at install() back. Safe to call more than once.
  virtual void restore() = 0;
  // The pipe's end to watch for reading.
  virtual int fd() const = 0;
  // The signals recorded since the last call, oldest first.
  virtual std::vector<int> take() = 0;
  // Readable once a signal taken as RecordEnding has arrived, and for the
  // rest of the run (take() does not drain it).
  virtual int ending_fd() const = 0;
  // Stops the process as SIGTSTP's default action does, and returns when it
  // runs again, with the handler back in place. The SIGCONT that continued
  // it is not recorded.
  virtual void stop() = 0;
};

class FatalCatch {
 public:
  virtual ~FatalCatch() = default;

  // From now on the handler also puts `modes` back on the terminal `fd`.
  virtual void keep_modes(int fd, const Modes& modes) = 0;
  // From now on the handler sends `bytes` (at most 128) to the terminal
  // output: what ends the run from the frame last shown.
  virtual void set_end_bytes(std::string_view bytes) = 0;
  // The handlers found back. Safe to call more than once.
  virtual void restore() = 0;
};

}  // namespace mero::os

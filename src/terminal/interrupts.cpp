/*
 * Handles pending interrupts without blocking: the zero timeout only polls, and a Terminated from
 * handle() reaches the caller.
 */
#include "terminal/interrupts.h"

#include "os/os.h"

namespace mero::terminal {

void drop_waiting_interrupts(Interrupts* interrupts) {
  if (!interrupts) return;
  os::Watch waiting{interrupts->fd(), os::kReadable};
  if (os::system().wait(os::Wait::None, &waiting, 1, 0) > 0 && waiting.ready != 0) {
    (void)interrupts->handle();
  }
}

}  // namespace mero::terminal

/*
 * Polls once for waiting interrupts and has them handled.
 */
#include "terminal/interrupts.h"

#include <poll.h>

namespace mero::terminal {

void drop_waiting_interrupts(Interrupts* interrupts) {
  if (!interrupts) return;
  pollfd waiting{interrupts->fd(), POLLIN, 0};
  // The zero timeout keeps this from blocking; an exception from handle() passes through.
  if (poll(&waiting, 1, 0) > 0 && waiting.revents != 0) (void)interrupts->handle();
}

}  // namespace mero::terminal

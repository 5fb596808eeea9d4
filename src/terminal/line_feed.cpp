/*
 * Queries a descriptor's output modes afresh on each call.
 */
#include "terminal/line_feed.h"

#include <termios.h>

namespace mero::terminal {

bool line_feed_returns(int fd) {
  termios modes{};
  // ONLCR has no effect while OPOST is clear.
  return tcgetattr(fd, &modes) == 0 && (modes.c_oflag & OPOST) != 0 &&
         (modes.c_oflag & ONLCR) != 0;
}

}  // namespace mero::terminal

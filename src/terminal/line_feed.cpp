/*
 * Queries the modes afresh per call; a failed query short-circuits to false.
 */
#include "terminal/line_feed.h"

#include "os/os.h"

namespace mero::terminal {

bool line_feed_returns(int fd) {
  os::Modes modes{};
  return os::system().get_modes(fd, modes) && os::line_feed_returns(modes);
}

}  // namespace mero::terminal

#include "terminal/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "terminal/wait_report.h"
namespace mero::terminal {
namespace {

// Once the run is ending, a write is never bigger than what a terminal or a
// pipe that reports room takes without blocking.
constexpr std::size_t kEndingChunk = 256;

int g_ending_fd = -1;

}  // namespace

// Output that cannot be delivered is not an error of the run: the dialogue
// goes on and ends as it would have. The wait for room also watches for a
// terminating signal: from then on what the output cannot take at once is
// dropped, so that a reader who never reads cannot keep the run from ending.
void write_all(int fd, std::string_view bytes) {
  if (fd < 0) return;  // poll would wait on nothing, for ever
  while (!bytes.empty()) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {g_ending_fd, POLLIN, 0}};
    const int ready = reported_poll(Wait::Output, fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents == 0) return;  // ending, and no room
    const bool ending = fds[1].revents != 0;
    const std::size_t size = ending ? std::min(bytes.size(), kEndingChunk) : bytes.size();
    const ssize_t n = ::write(fd, bytes.data(), size);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;  // a terminating signal or no room after all: poll again
    } else {
      return;
    }
  }
}

void watch_for_ending(int fd) { g_ending_fd = fd; }

}  // namespace mero::terminal

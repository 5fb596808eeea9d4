#include "terminal/write_all.h"

#include <algorithm>
#include <cerrno>

#include "os/ending.h"
#include "os/os.h"

namespace mero::terminal {
namespace {

// Once the run is ending, a write is never bigger than what a terminal or a
// pipe that reports room takes without blocking.
constexpr std::size_t kEndingChunk = 256;

}  // namespace

// An output with room takes the bytes in the first write; only when it
// takes part of them or none is room waited for. That wait also watches for
// a terminating signal or a break from outside (SIGINT): from then on what
// the output cannot take at once is dropped, so that a reader who never
// reads cannot keep the run from ending. A write that blocks is interrupted
// by that signal, and once it has come every write waits for room first.
// (A signal in the instant between that check and the write leaves the
// write waiting until the output takes something or another signal comes.)
int write_all(int fd, std::string_view bytes) {
  if (fd < 0) return 0;  // the wait would be on nothing, for ever
  bool wait_first = os::ending_noted();
  while (!bytes.empty()) {
    bool ending = false;
    if (wait_first) {
      os::Watch fds[2] = {{fd, os::kWritable}, {os::ending_fd(), os::kReadable}};
      const int ready = os::system().wait(os::Wait::Output, fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (fds[0].ready == 0) return 0;  // ending, and no room
      ending = fds[1].ready != 0;
    }
    wait_first = true;
    const std::size_t size = ending ? std::min(bytes.size(), kEndingChunk) : bytes.size();
    const os::Count n = os::system().write(os::Wait::Output, fd, bytes.data(), size);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;  // a signal or no room: wait for room
    } else {
      return n == 0 ? EIO : errno;
    }
  }
  return 0;
}

}  // namespace mero::terminal

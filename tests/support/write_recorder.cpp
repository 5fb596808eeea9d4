/*
 * Keeps write boundaries with a SOCK_SEQPACKET socket pair: the code under test writes to fds_[1],
 * and take() receives whole messages from fds_[0].
 */
#include "support/write_recorder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace mero {

WriteRecorder::WriteRecorder() {
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds_) != 0) {
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  }
  // Only the reading end is non-blocking, so take() stops at an empty queue instead of hanging.
  fcntl(fds_[0], F_SETFL, O_NONBLOCK);
}

WriteRecorder::~WriteRecorder() {
  close_reader();
  close(fds_[1]);
}

void WriteRecorder::close_reader() {
  if (fds_[0] >= 0) close(fds_[0]);
  // Marks the end as closed, so the destructor does not close it again.
  fds_[0] = -1;
}

std::vector<std::string> WriteRecorder::take() {
  std::vector<std::string> writes;
  // Larger than any frame: a message is never cut short.
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = recv(fds_[0], buffer.data(), buffer.size(), 0);
    if (n < 0) break;
    writes.emplace_back(buffer.data(), static_cast<std::size_t>(n));
  }
  return writes;
}

}  // namespace mero

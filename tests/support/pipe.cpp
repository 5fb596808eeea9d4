/*
 * Holds a pipe2 descriptor pair in which -1 marks an end that is closed or handed over, so that
 * repeated closes and the destructor touch only what is still owned. read_all returns at the end
 * of the stream only when no write end is open, this object's own included.
 */
#include "support/pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/write_bytes.h"

namespace mero {

Pipe::Pipe() {
  if (pipe2(fds_, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
}

Pipe::~Pipe() {
  close_read_end();
  close_write_end();
}

void Pipe::write(std::string_view bytes) const { write_bytes(fds_[1], bytes); }

std::string Pipe::read_all() const {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fds_[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

void Pipe::close_write_end() {
  if (fds_[1] >= 0) close(fds_[1]);
  fds_[1] = -1;
}

void Pipe::close_read_end() {
  if (fds_[0] >= 0) close(fds_[0]);
  fds_[0] = -1;
}

int Pipe::release_write_end() {
  const int fd = fds_[1];
  fds_[1] = -1;
  return fd;
}

}  // namespace mero

/*
 * Loops over write() until the view is empty, since one call may take only part of it.
 */
#include "support/write_bytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace mero {

void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    // Interrupted before any byte went out: try the same bytes again.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      throw std::runtime_error(std::string("write to a test descriptor: ") +
                               std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace mero

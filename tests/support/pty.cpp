/*
 * Opens a terminal pair with openpty and closes whichever sides are still open at the end. Bytes
 * written to the master may reach the slave a little later, which is why type_ahead polls the
 * slave before it returns.
 */
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/write_bytes.h"

namespace mero {

Pty::Pty(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void Pty::type(std::string_view bytes) const { write_bytes(master_, bytes); }

void Pty::type_ahead(std::string_view bytes) const {
  type(bytes);
  wait_until_readable();
}

void Pty::wait_until_readable() const {
  // In the terminal's line mode, input turns readable only once a line is complete. A poll cut
  // short by a signal returns -1 and is repeated.
  pollfd fd{slave_, POLLIN, 0};
  while (poll(&fd, 1, -1) != 1) {
  }
}

void Pty::close_master() {
  close(master_);
  master_ = -1;
}

}  // namespace mero

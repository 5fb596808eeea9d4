/*
 * Wraps a pipe and a pseudo-terminal so that their descriptors close with the object, and builds
 * scripted interrupts on the pipe. send() puts a signal number into the pipe as one byte, which
 * makes fd() readable; handle() takes that byte out and passes it to the test's function.
 */
#include "support/input_fixtures.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>

namespace mero {
namespace {

void write_all(int fd, std::string_view bytes) {
  // One write may take only part of the bytes, so the rest is sent again until none is left.
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count <= 0) throw std::runtime_error("write to a test descriptor failed");
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace

Pipe::Pipe() {
  if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

Pipe::~Pipe() {
  for (int fd : fds_) {
    if (fd >= 0) close(fd);
  }
}

void Pipe::write(std::string_view bytes) const { write_all(fds_[1], bytes); }

void Pipe::close_write_end() {
  close(fds_[1]);
  // The -1 tells the destructor that this end is already closed.
  fds_[1] = -1;
}

Pty::Pty() {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
}

Pty::~Pty() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void Pty::type(std::string_view bytes) const { write_all(master_, bytes); }

void Pty::wait_until_readable() const {
  pollfd fd{slave_, POLLIN, 0};
  // A poll that fails, as when a signal interrupts it, is simply tried again.
  while (poll(&fd, 1, -1) != 1) {
  }
}

void Pty::close_master() {
  close(master_);
  master_ = -1;
}

ScriptedInterrupts::ScriptedInterrupts(std::function<std::optional<Key>(int)> respond)
    : respond_(std::move(respond)) {}

void ScriptedInterrupts::send(int signo) const {
  const char byte = static_cast<char>(signo);
  pipe_.write(std::string_view(&byte, 1));
}

std::optional<Key> ScriptedInterrupts::handle() {
  unsigned char byte;
  if (read(pipe_.read_end(), &byte, 1) != 1) return std::nullopt;
  return respond_(byte);
}

}  // namespace mero

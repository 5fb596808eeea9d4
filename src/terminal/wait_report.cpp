#include "terminal/wait_report.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace mero::terminal {
namespace {

constexpr char kWaitOver = '.';

int g_report_fd = -1;

void send_byte(char byte) {
  if (g_report_fd < 0) return;
  const int saved = errno;
  if (send(g_report_fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1) g_report_fd = -1;
  errno = saved;
}

}  // namespace

void open_wait_report() {
  g_report_fd = -1;
  const char* value = std::getenv("MERO_WAIT_REPORT");
  if (value == nullptr) return;
  const std::string_view text(value);
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc{} || end != text.data() + text.size() || fd < 3) return;
  // Open now, so that no descriptor the run opens later can carry the number.
  // send() works only on a socket: on anything else the first report fails
  // and turns the report off before a byte has gone anywhere.
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return;
  g_report_fd = fd;
}

int reported_poll(Wait wait, pollfd* fds, nfds_t count, int timeout_ms) {
  const bool reported = timeout_ms < 0;
  if (reported) send_byte(static_cast<char>(wait));
  const int ready = poll(fds, count, timeout_ms);
  if (reported) send_byte(kWaitOver);
  return ready;
}

ssize_t reported_write(Wait wait, int fd, const void* bytes, std::size_t size) {
  send_byte(static_cast<char>(wait));
  const ssize_t written = write(fd, bytes, size);
  send_byte(kWaitOver);
  return written;
}

ssize_t reported_read(Wait wait, int fd, void* into, std::size_t room) {
  send_byte(static_cast<char>(wait));
  const ssize_t got = read(fd, into, room);
  send_byte(kWaitOver);
  return got;
}

int reported_sigtimedwait(Wait wait, const sigset_t* signals, const timespec* timeout) {
  send_byte(static_cast<char>(wait));
  const int signo = sigtimedwait(signals, nullptr, timeout);
  send_byte(kWaitOver);
  return signo;
}

}  // namespace mero::terminal

#include "os/wait_report.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace mero::os {
namespace {

constexpr char kWaitOver = '.';

}  // namespace

int wait_report_socket(const char* value) {
  if (value == nullptr) return -1;
  const std::string_view text(value);
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc{} || end != text.data() + text.size() || fd < 3) return -1;
  // Taken now, so that no descriptor the run opens later can carry the
  // number. send() works only on a socket: on anything else the first
  // report fails and turns the report off before a byte has gone anywhere.
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return -1;
  return fd;
}

void WaitReport::send(char byte) {
  if (socket_ < 0) return;
  const int saved = errno;
  if (::send(socket_, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL) != 1) socket_ = -1;
  errno = saved;
}

Count WaitReport::read(Wait why, int fd, void* into, std::size_t room) {
  if (why == Wait::None) return inner_.read(why, fd, into, room);
  send(static_cast<char>(why));
  const Count got = inner_.read(why, fd, into, room);
  send(kWaitOver);
  return got;
}

Count WaitReport::write(Wait why, int fd, const void* bytes, std::size_t size) {
  if (why == Wait::None) return inner_.write(why, fd, bytes, size);
  send(static_cast<char>(why));
  const Count written = inner_.write(why, fd, bytes, size);
  send(kWaitOver);
  return written;
}

int WaitReport::wait(Wait why, Watch* watches, std::size_t count, int timeout_ms) {
  const bool reported = timeout_ms < 0 && why != Wait::None;
  if (reported) send(static_cast<char>(why));
  const int ready = inner_.wait(why, watches, count, timeout_ms);
  if (reported) send(kWaitOver);
  return ready;
}

bool WaitReport::wait_for_signal(Wait why, int signo, std::chrono::nanoseconds timeout) {
  send(static_cast<char>(why));
  const bool came = inner_.wait_for_signal(why, signo, timeout);
  send(kWaitOver);
  return came;
}

}  // namespace mero::os

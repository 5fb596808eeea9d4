/*
 * Moves bytes through descriptors, repeating interrupted calls and polling one that is not ready,
 * so that callers meet only bytes, the end of input or a thrown errno.
 */
#include "filter/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/wait_report.h"

namespace mero::filter {

std::size_t FdSource::read(char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = terminal::reported_read(terminal::Wait::File, fd_, into, room);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The poll's own result can be ignored: the read is tried again either way and reports what
      // is wrong.
      pollfd ready{fd_, POLLIN, 0};
      (void)terminal::reported_poll(terminal::Wait::File, &ready, 1, -1);
      continue;
    }
    throw InputError{errno};
  }
}

void FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put =
        terminal::reported_write(terminal::Wait::Output, fd_, bytes.data(), bytes.size());
    if (put > 0) {
      // A write may take only part: after 3 of 10 bytes, the loop goes on with the other 7.
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      (void)terminal::reported_poll(terminal::Wait::Output, &ready, 1, -1);
    } else {
      // A write that returns 0 sets no errno, so EIO is raised instead of an old value.
      throw OutputError{put < 0 ? errno : EIO};
    }
  }
}

InputFile::InputFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) throw InputError{errno};
}

InputFile::~InputFile() { (void)::close(fd_); }

}  // namespace mero::filter

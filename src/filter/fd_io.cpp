/*
 * Moves bytes between descriptors and the filter, repeating calls that a signal interrupts or that
 * find a descriptor not ready, so callers see progress, end of input or an exception.
 */
#include "filter/fd_io.h"

#include <cerrno>

#include "os/os.h"

namespace mero::filter {

std::size_t FdSource::read(char* into, std::size_t room) {
  for (;;) {
    const os::Count got = os::system().read(os::Wait::File, fd_, into, room);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The wait's result is dropped, since the read is tried again either way.
      os::Watch ready{fd_, os::kReadable};
      (void)os::system().wait(os::Wait::File, &ready, 1, -1);
      continue;
    }
    throw InputError{errno};
  }
}

void FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const os::Count put = os::system().write(os::Wait::Output, fd_, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      os::Watch ready{fd_, os::kWritable};
      (void)os::system().wait(os::Wait::Output, &ready, 1, -1);
    } else {
      // A write that returns 0 sets no errno, so EIO is reported instead of a stale value.
      throw OutputError{put < 0 ? errno : EIO};
    }
  }
}

InputFile::InputFile(const char* path) : fd_(os::system().open_for_reading(path)) {
  // After this throw the destructor does not run, so close() never gets a negative descriptor.
  if (fd_ < 0) throw InputError{errno};
}

InputFile::~InputFile() { os::system().close(fd_); }

}  // namespace mero::filter

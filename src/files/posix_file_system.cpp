#include "files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace mero::files {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;  // less the umask

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The refusal for the errno of a call on `path`: ENOENT is a missing
// directory when the parent is not there.
Refusal refusal_for_path(int error, const std::string& path) {
  if (error == ENOENT && !is_directory(parent_of(path))) return Refusal::PathMissing;
  return refusal_for_errno(error);
}

// Gives back a descriptor that was opened for nothing. The refusal is what
// the caller reports; a refused close of it would only hide that.
Refusal refuse_and_close(int fd, Refusal refusal) {
  ::close(fd);
  return refusal;
}

// Opens without waiting (a pipe without a writer would block the open). The
// handle stays non-blocking: every transfer waits in a poll instead, where
// signals and keys are watched too.
Refusal open_handle(const std::string& path, int flags, FileSystem::Handle& handle,
                    const std::function<bool()>& interrupted) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
  } while (fd < 0 && errno == EINTR && interrupted());
  if (fd < 0) return refusal_for_path(errno, path);
  handle = fd;
  return Refusal::None;
}

}  // namespace

Refusal refusal_for_errno(int error) {
  switch (error) {
    case 0:
      return Refusal::None;
    case ENOENT:
      return Refusal::FileMissing;
    case ENOTDIR:
    case ELOOP:
      return Refusal::PathMissing;
    case EACCES:
    case EPERM:
    case EISDIR:
      return Refusal::AccessDenied;
    case EROFS:
    case ETXTBSY:
    case EAGAIN:
      return Refusal::Locked;
    case EMFILE:
    case ENFILE:
      return Refusal::TooManyOpen;
    case ENOSPC:
    case EFBIG:
      return Refusal::NoSpace;
    case EDQUOT:
      return Refusal::QuotaExceeded;
    case ENXIO:
    case ENODEV:
      return Refusal::NoDevice;
    case ENOMEDIUM:
      return Refusal::NotReady;
    case EMEDIUMTYPE:
      return Refusal::UnknownMedium;
    case EIO:
      return Refusal::DeviceError;
    default:
      return Refusal::Other;
  }
}

Refusal PosixFileSystem::open_for_reading(const std::string& path, Handle& handle) {
  int fd = -1;
  if (const Refusal refusal = open_handle(path, O_RDONLY, fd, [this] { return check(-1); });
      refusal != Refusal::None) {
    return refusal;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) return refuse_and_close(fd, refusal_for_errno(errno));
  if (S_ISDIR(status.st_mode)) return refuse_and_close(fd, Refusal::AccessDenied);
  handle = fd;
  return Refusal::None;
}

Refusal PosixFileSystem::open_for_writing(const std::string& path, Handle& handle) {
  int fd = -1;
  if (const Refusal refusal = open_handle(path, O_WRONLY, fd, [this] { return check(-1); });
      refusal != Refusal::None) {
    return refusal;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) return refuse_and_close(fd, refusal_for_errno(errno));
  // A file without any write bit is read-only, also for a user whom the
  // system would let write it.
  if (S_ISREG(status.st_mode) && (status.st_mode & kAnyWriteBit) == 0) {
    return refuse_and_close(fd, Refusal::AccessDenied);
  }
  handle = fd;
  return Refusal::None;
}

Refusal PosixFileSystem::create_empty(const std::string& path) {
  int fd = -1;
  if (const Refusal refusal =
          open_handle(path, O_WRONLY | O_CREAT, fd, [this] { return check(-1); });
      refusal != Refusal::None) {
    return refusal;
  }
  return close(fd);
}

bool PosixFileSystem::check(int fd) {
  const int saved = errno;
  if (waits_) waits_->check(fd);
  errno = saved;
  return true;
}

bool PosixFileSystem::wait_until_ready(int fd, short events) {
  if (waits_) return waits_->until_ready(fd, events);
  pollfd ready{fd, events, 0};
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
  return true;
}

// The handle is non-blocking: a transfer is tried first and waited for in a
// poll only when the handle has nothing or no room yet (at the run's end, a
// handle with no room fails with EAGAIN instead). Tried first, because
// a pipe that no writer has opened yet is at its end, though poll would wait.
template <typename Transfer>
ssize_t PosixFileSystem::transfer(Handle handle, short events, Transfer call) {
  for (;;) {
    const ssize_t done = call();
    if (done >= 0) {
      check(handle);
      return done;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_until_ready(handle, events)) return done;
    } else if (errno != EINTR || !check(handle)) {
      return done;
    }
  }
}

Refusal PosixFileSystem::read(Handle handle, std::span<unsigned char> into, std::size_t& count) {
  const ssize_t got =
      transfer(handle, POLLIN, [&] { return ::read(handle, into.data(), into.size()); });
  if (got < 0) return refusal_for_errno(errno);
  count = static_cast<std::size_t>(got);
  return Refusal::None;
}

Refusal PosixFileSystem::write(Handle handle, std::span<const unsigned char> bytes,
                               std::size_t& written) {
  const ssize_t put =
      transfer(handle, POLLOUT, [&] { return ::write(handle, bytes.data(), bytes.size()); });
  if (put < 0) return refusal_for_errno(errno);
  written = static_cast<std::size_t>(put);
  return Refusal::None;
}

// Only a regular file has a length to cut; a pipe or socket has none.
Refusal PosixFileSystem::cut(Handle handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return refusal_for_errno(errno);
  if (!S_ISREG(status.st_mode)) return Refusal::None;
  return ::ftruncate(handle, 0) == 0 ? Refusal::None : refusal_for_errno(errno);
}

// On Linux the handle is gone even when close reports EINTR.
Refusal PosixFileSystem::close(Handle handle) {
  if (::close(handle) == 0 || errno == EINTR) return Refusal::None;
  return refusal_for_errno(errno);
}

bool PosixFileSystem::is_character_device(Handle handle) {
  struct stat status {};
  return ::fstat(handle, &status) == 0 && S_ISCHR(status.st_mode);
}

bool PosixFileSystem::is_terminal(Handle handle) { return ::isatty(handle) == 1; }

std::optional<std::string> PosixFileSystem::working_directory() {
  std::unique_ptr<char, void (*)(void*)> directory(::getcwd(nullptr, 0), ::free);
  if (!directory) return std::nullopt;
  return std::string(directory.get());
}

bool PosixFileSystem::exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> PosixFileSystem::list_directory(const std::string& path) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
  if (!directory) return names;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

}  // namespace mero::files

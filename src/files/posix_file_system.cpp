#include "files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Opens without waiting (a pipe without a writer would block the open),
// then lets transfers wait as usual.
Refusal open_handle(const std::string& path, int flags, FileSystem::Handle& handle) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refusal_for_path(errno, path);
  const int status_flags = ::fcntl(fd, F_GETFL);
  if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return refuse_and_close(fd, refusal_for_errno(errno));
  }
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
  if (const Refusal refusal = open_handle(path, O_RDONLY, fd); refusal != Refusal::None) {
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
  if (const Refusal refusal = open_handle(path, O_WRONLY, fd); refusal != Refusal::None) {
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
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refusal_for_path(errno, path);
  return ::close(fd) == 0 || errno == EINTR ? Refusal::None : refusal_for_errno(errno);
}

bool PosixFileSystem::interrupted() {
  const int saved = errno;
  if (check_) check_();
  errno = saved;
  return true;
}

Refusal PosixFileSystem::read(Handle handle, std::span<unsigned char> into, std::size_t& count) {
  ssize_t got = -1;
  do {
    got = ::read(handle, into.data(), into.size());
  } while (got < 0 && errno == EINTR && interrupted());
  interrupted();
  if (got < 0) return refusal_for_errno(errno);
  count = static_cast<std::size_t>(got);
  return Refusal::None;
}

Refusal PosixFileSystem::write(Handle handle, std::span<const unsigned char> bytes,
                               std::size_t& written) {
  ssize_t put = -1;
  do {
    put = ::write(handle, bytes.data(), bytes.size());
  } while (put < 0 && errno == EINTR && interrupted());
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

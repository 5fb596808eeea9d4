#include "files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace mero::files {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;  // less the umask
// The bits a replacement takes from the old file: not set-user or set-group,
// which writing a file takes away as well.
constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;
// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
// Tries at a free name before the folder counts as full of them.
constexpr int kNameAttempts = 100;

// A hidden name that another save, even of another mero at the same moment,
// will not take: the process, a count and the clock; O_EXCL settles the rest.
std::string unused_name_candidate() {
  static unsigned count = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char name[64];
  (void)std::snprintf(name, sizeof name, ".mero-%x-%x-%lx", static_cast<unsigned>(::getpid()),
                      ++count, static_cast<unsigned long>(now.tv_nsec));
  return name;
}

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

bool is_on_proc(const std::string& folder) {
  struct statfs file_system {};
  return ::statfs(folder.c_str(), &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

// The links of /proc (a process's descriptors, its working directory) lead
// to the open object itself, which no name may reach any more: a pipe, a
// socket, a device, a file since removed. The name of a file that still has
// one, to go on from; nothing for any other, which is opened through.
std::optional<std::string> named_file_behind(const std::string& link) {
  const int fd = ::open(link.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::string name(PATH_MAX, '\0');
  ssize_t length = -1;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    length = ::readlink(own.c_str(), name.data(), name.size());
  }
  ::close(fd);
  if (length <= 0 || static_cast<std::size_t>(length) == name.size()) return std::nullopt;
  name.resize(static_cast<std::size_t>(length));
  if (!name.starts_with('/') || name.ends_with(" (deleted)")) return std::nullopt;
  return name;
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

bool link_may_be_followed(const LinkPlace& place) {
  return place.link_owner == place.process_user || !place.shared_folder ||
         place.link_owner == place.folder_owner;
}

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
    case ENAMETOOLONG:
      return Refusal::NameTooLong;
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

// The path is a resolved save target: a link that has taken its place since
// is not followed, but for a link of /proc that the resolving left to open.
Refusal PosixFileSystem::open_for_writing(const std::string& path, Handle& handle) {
  int fd = -1;
  const int follow = is_on_proc(parent_of(path)) ? 0 : O_NOFOLLOW;
  if (const Refusal refusal =
          open_handle(path, O_WRONLY | follow, fd, [this] { return check(-1); });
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

Refusal PosixFileSystem::resolve_save_target(const std::string& path, std::string& target) {
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat entry {};
    if (::lstat(at.c_str(), &entry) != 0) {
      const Refusal refusal = refusal_for_path(errno, at);
      if (refusal != Refusal::FileMissing) return refusal;
      break;  // a new file, made where the name or the link says
    }
    if (!S_ISLNK(entry.st_mode)) break;
    if (links == kMostLinks) return refusal_for_errno(ELOOP);
    const std::string folder = parent_of(at);
    struct stat folder_status {};
    if (::stat(folder.c_str(), &folder_status) != 0) return refusal_for_errno(errno);
    const bool shared = (folder_status.st_mode & S_ISVTX) != 0 &&
                        (folder_status.st_mode & S_IWOTH) != 0;
    if (!link_may_be_followed({::geteuid(), entry.st_uid, folder_status.st_uid, shared})) {
      return Refusal::AccessDenied;
    }
    if (is_on_proc(folder)) {
      if (const std::optional<std::string> name = named_file_behind(at)) {
        at = *name;
        continue;
      }
      break;  // opened through, as the kernel follows it
    }
    std::string leads_to(PATH_MAX, '\0');
    const ssize_t length = ::readlink(at.c_str(), leads_to.data(), leads_to.size());
    if (length < 0) return refusal_for_errno(errno);
    if (static_cast<std::size_t>(length) == leads_to.size()) return refusal_for_errno(ENAMETOOLONG);
    leads_to.resize(static_cast<std::size_t>(length));
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once a link
    at = leads_to.starts_with('/') ? leads_to : folder + "/" + leads_to;
  }
  target = at;
  return Refusal::None;
}

bool PosixFileSystem::is_replaceable(Handle handle) {
  struct stat status {};
  return ::fstat(handle, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

Refusal PosixFileSystem::create_replacement(const std::string& target, Handle like,
                                            Handle& handle, std::string& path) {
  struct stat old {};
  const bool has_old = like >= 0 && ::fstat(like, &old) == 0;
  // Private until it has the old file's owner and bits; a new file gets the
  // usual bits less the umask.
  const mode_t mode = has_old ? S_IRUSR | S_IWUSR : kNewFileMode;
  const std::string folder = parent_of(target);
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    path = folder + "/" + unused_name_candidate();
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) break;
    if (errno == EINTR && check(-1)) continue;
    if (errno != EEXIST || attempt == kNameAttempts) return refusal_for_path(errno, target);
  }
  if (has_old) {
    // The owner only where the process may give it (root); else the group,
    // where the user is in it. Set first: a change of owner clears bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fchmod(fd, old.st_mode & kPermissionBits) != 0) {
      const int error = errno;
      ::unlink(path.c_str());
      return refuse_and_close(fd, refusal_for_errno(error));
    }
  }
  handle = fd;
  return Refusal::None;
}

// A file system that cannot write a file or folder through (EINVAL) has
// nothing more to do for it.
Refusal PosixFileSystem::sync(Handle handle) {
  int result = 0;
  do {
    result = ::fsync(handle);
  } while (result != 0 && errno == EINTR && check(handle));
  return result == 0 || errno == EINVAL ? Refusal::None : refusal_for_errno(errno);
}

Refusal PosixFileSystem::replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? Refusal::None : refusal_for_errno(errno);
}

Refusal PosixFileSystem::sync_folder(const std::string& path) {
  const int fd = ::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return refusal_for_errno(errno);
  const Refusal refusal = sync(fd);
  ::close(fd);
  return refusal;
}

Refusal PosixFileSystem::remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? Refusal::None : refusal_for_errno(errno);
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

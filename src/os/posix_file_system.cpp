#include "os/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "os/os.h"
#include "os/unfinished_save.h"

namespace mero::os {
namespace {

// A new file of a save is the process user's alone until it is whole.
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;
// Tries at a free name before the folder counts as full of them; only a
// name that another entry took is tried again.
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

bool is_on_proc(int folder) {
  struct statfs file_system {};
  return ::fstatfs(folder, &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

EntryKind kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISFIFO(mode)) return EntryKind::Fifo;
  if (S_ISCHR(mode)) return EntryKind::CharacterDevice;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Other;
}

EntryFacts facts_of(const struct stat& status) {
  EntryFacts facts;
  facts.kind = kind_of(status.st_mode);
  facts.mode = status.st_mode & 07777;
  facts.owner = status.st_uid;
  facts.group = status.st_gid;
  facts.links = status.st_nlink;
  facts.device = status.st_dev;
  facts.inode = status.st_ino;
  return facts;
}

// Interrupted calls are made again once what arrived was acted on.
template <typename Call>
int again_if_interrupted(Call call, const std::function<bool()>& interrupted) {
  int result = -1;
  do {
    result = call();
  } while (result < 0 && errno == EINTR && interrupted());
  return result;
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
  const int fd = again_if_interrupted(
      [&] { return ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); },
      interrupted);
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

Refusal PosixFileSystem::open_root(Handle& folder) {
  const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return refusal_for_errno(errno);
  folder = fd;
  return Refusal::None;
}

Refusal PosixFileSystem::enter_folder(Handle folder, const std::string& name, Handle& inner) {
  const int fd = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return refusal_for_errno(errno == ELOOP ? ENOTDIR : errno);
  inner = fd;
  return Refusal::None;
}

Refusal PosixFileSystem::look_at(Handle folder, const std::string& name, EntryFacts& facts) {
  struct statx status {};
  if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS,
              &status) != 0) {
    return refusal_for_errno(errno);
  }
  struct stat plain {};
  plain.st_mode = status.stx_mode;
  plain.st_uid = status.stx_uid;
  plain.st_gid = status.stx_gid;
  plain.st_nlink = status.stx_nlink;
  plain.st_dev = ::makedev(status.stx_dev_major, status.stx_dev_minor);
  plain.st_ino = status.stx_ino;
  facts = facts_of(plain);
  facts.mount_point = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      facts.kind != EntryKind::Directory;
  facts.leads_to_object = facts.kind == EntryKind::Link && is_on_proc(folder);
  return Refusal::None;
}

Refusal PosixFileSystem::read_link(Handle folder, const std::string& name,
                                   std::string& leads_to) {
  std::string text(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
  if (length < 0) return refusal_for_errno(errno);
  if (static_cast<std::size_t>(length) == text.size()) return refusal_for_errno(ENAMETOOLONG);
  text.resize(static_cast<std::size_t>(length));
  leads_to = std::move(text);
  return Refusal::None;
}

// The links of /proc (a process's descriptors, its working directory) lead
// to the open object itself. A file or folder that still has its name is
// reached by it; a removed one keeps only a name with " (deleted)" after it,
// which is no name at all.
std::optional<std::string> PosixFileSystem::name_behind(Handle folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::string path(PATH_MAX, '\0');
  ssize_t length = -1;
  if (::fstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    length = ::readlink(own.c_str(), path.data(), path.size());
  }
  ::close(fd);
  if (length <= 0 || static_cast<std::size_t>(length) == path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  if (!path.starts_with('/') || path.ends_with(" (deleted)")) return std::nullopt;
  return path;
}

// A link there is not followed: it has taken the entry's place since the
// entry was looked at. Only a link of /proc is opened through.
Refusal PosixFileSystem::open_for_writing(Handle folder, const std::string& name,
                                          Handle& handle) {
  const int follow = is_on_proc(folder) ? 0 : O_NOFOLLOW;
  const int fd = again_if_interrupted(
      [&] {
        return ::openat(folder, name.c_str(),
                        O_WRONLY | follow | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      },
      [this] { return check(-1); });
  if (fd < 0) return refusal_for_errno(errno == ELOOP ? EACCES : errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return refuse_and_close(fd, refusal_for_errno(errno));
  if (S_ISDIR(status.st_mode)) return refuse_and_close(fd, Refusal::AccessDenied);
  if (S_ISREG(status.st_mode)) saved_files_[fd] = Saved::Opened;
  handle = fd;
  return Refusal::None;
}

Refusal PosixFileSystem::describe(Handle handle, EntryFacts& facts) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return refusal_for_errno(errno);
  facts = facts_of(status);
  return Refusal::None;
}

ProcessFacts PosixFileSystem::process() {
  ProcessFacts facts;
  facts.user = ::geteuid();
  facts.gives_any_owner = facts.user == 0;
  facts.groups.push_back(::getegid());
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> others(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, others.data());
    if (got > 0) facts.groups.insert(facts.groups.end(), others.begin(), others.begin() + got);
  }
  // Read by setting it: the program runs one thread, and puts it back at once.
  facts.umask = ::umask(022);
  ::umask(facts.umask);
  return facts;
}

Refusal PosixFileSystem::create_hidden(Handle folder, Handle& handle, std::string& name) {
  for (int attempt = 0;; ++attempt) {
    name = unused_name_candidate();
    const int fd = ::openat(folder, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
    if (fd >= 0) {
      note_unfinished_save(folder, name.c_str());
      saved_files_[fd] = Saved::NewFile;
      handle = fd;
      return Refusal::None;
    }
    if (errno == EINTR && check(-1)) continue;
    // The folder itself gone (removed meanwhile) is a missing path.
    if (errno == ENOENT) return Refusal::PathMissing;
    if (errno != EEXIST || attempt == kNameAttempts) return refusal_for_errno(errno);
  }
}

// The owner first: a change of owner clears set-user and set-group bits.
Refusal PosixFileSystem::give_attributes(Handle handle, mode_t mode, uid_t owner, gid_t group) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return refusal_for_errno(errno);
  const uid_t new_owner = owner == status.st_uid ? static_cast<uid_t>(-1) : owner;
  const gid_t new_group = group == status.st_gid ? static_cast<gid_t>(-1) : group;
  if ((new_owner != static_cast<uid_t>(-1) || new_group != static_cast<gid_t>(-1)) &&
      ::fchown(handle, new_owner, new_group) != 0) {
    return refusal_for_errno(errno);
  }
  return ::fchmod(handle, mode) == 0 ? Refusal::None : refusal_for_errno(errno);
}

// The length stays, so that the old bytes are all there until they are
// written over; a file system without the call reserves nothing.
Refusal PosixFileSystem::reserve(Handle handle, std::size_t length) {
  if (length == 0) return Refusal::None;
  const int result = again_if_interrupted(
      [&] { return ::fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)); },
      [this, handle] { return check(handle); });
  if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ||
      errno == ENODEV || errno == ESPIPE) {
    return Refusal::None;
  }
  return refusal_for_errno(errno);
}

// A file system that cannot write a file or folder through (EINVAL) has
// nothing more to do for it.
Refusal PosixFileSystem::sync(Handle handle) {
  const int result = again_if_interrupted([&] { return ::fsync(handle); },
                                          [this, handle] { return check(handle); });
  return result == 0 || errno == EINVAL ? Refusal::None : refusal_for_errno(errno);
}

// A folder that the user may not read cannot be opened to be written
// through; its rename is done all the same.
Refusal PosixFileSystem::sync_folder(Handle folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? Refusal::None : refusal_for_errno(errno);
  const Refusal refusal = sync(fd);
  ::close(fd);
  check(-1);  // the save is done: what arrived during it
  return refusal;
}

Refusal PosixFileSystem::rename_in(Handle folder, const std::string& from,
                                   const std::string& to) {
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) return refusal_for_errno(errno);
  forget_unfinished_save();
  return Refusal::None;
}

Refusal PosixFileSystem::remove_in(Handle folder, const std::string& name) {
  forget_unfinished_save();
  return ::unlinkat(folder, name.c_str(), 0) == 0 ? Refusal::None : refusal_for_errno(errno);
}

bool PosixFileSystem::check(int fd) {
  const int saved = errno;
  if (waits_) waits_->check(fd);
  errno = saved;
  return true;
}

bool PosixFileSystem::wait_until_ready(int fd, short events) {
  if (waits_) return waits_->until_ready(fd, events);
  Watch ready{fd, events};
  while (system().wait(Wait::File, &ready, 1, -1) < 0 && errno == EINTR) {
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
      if (!saved_files_.contains(handle)) check(handle);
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
      transfer(handle, kReadable, [&] { return ::read(handle, into.data(), into.size()); });
  if (got < 0) return refusal_for_errno(errno);
  count = static_cast<std::size_t>(got);
  return Refusal::None;
}

Refusal PosixFileSystem::write(Handle handle, std::span<const unsigned char> bytes,
                               std::size_t& written) {
  const ssize_t put =
      transfer(handle, kWritable, [&] { return ::write(handle, bytes.data(), bytes.size()); });
  if (put < 0) return refusal_for_errno(errno);
  if (const auto saved = saved_files_.find(handle);
      saved != saved_files_.end() && saved->second == Saved::Opened) {
    saved->second = Saved::WrittenInPlace;
  }
  written = static_cast<std::size_t>(put);
  return Refusal::None;
}

// Only a regular file has a length to cut; a pipe or socket has none.
Refusal PosixFileSystem::cut(Handle handle, std::size_t length) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return refusal_for_errno(errno);
  if (!S_ISREG(status.st_mode)) return Refusal::None;
  return ::ftruncate(handle, static_cast<off_t>(length)) == 0 ? Refusal::None
                                                              : refusal_for_errno(errno);
}

// On Linux the handle is gone even when close reports EINTR.
Refusal PosixFileSystem::close(Handle handle) {
  const auto saved = saved_files_.find(handle);
  const bool written_in_place = saved != saved_files_.end() && saved->second == Saved::WrittenInPlace;
  if (saved != saved_files_.end()) saved_files_.erase(saved);
  if (::close(handle) != 0 && errno != EINTR) return refusal_for_errno(errno);
  if (written_in_place) check(-1);
  return Refusal::None;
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

}  // namespace mero::os

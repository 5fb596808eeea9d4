#include "files/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "failure/failure_numbers.h"
#include "failure/report.h"
#include "files/refusals.h"
#include "support/memory_file_system.h"
#include "support/pipe.h"
#include "support/pty.h"
#include "support/run_program.h"
#include "support/scratch_device.h"

namespace mero::files {
namespace {

// The message that a host error gives in each step of opening and transfer.
TEST(HostErrors, Messages) {
  const struct {
    int error;
    Operation operation;
    const char* message;
  } cases[] = {
      {ENOENT, Operation::OpenToRead, "File not found"},
      {ENOTDIR, Operation::OpenToRead, "Path not found"},
      {ENOTDIR, Operation::OpenToWrite, "Path not found"},
      {EACCES, Operation::OpenToRead, "Path/File access error"},
      {EPERM, Operation::OpenToWrite, "Path/File access error"},
      {EISDIR, Operation::OpenToWrite, "Path/File access error"},
      {EACCES, Operation::Create, "Path/File access error"},
      {EROFS, Operation::OpenToWrite, "Permission denied"},
      {EROFS, Operation::Create, "Permission denied"},
      {ETXTBSY, Operation::OpenToWrite, "Permission denied"},
      {EAGAIN, Operation::Read, "Permission denied"},
      {EMFILE, Operation::OpenToRead, "File not found"},
      {ENFILE, Operation::OpenToRead, "File not found"},
      {EMFILE, Operation::OpenToWrite, "Too many files"},
      {ENFILE, Operation::Create, "Too many files"},
      {ENOSPC, Operation::Create, "Too many files"},
      {ENOSPC, Operation::Write, "Disk full"},
      {EDQUOT, Operation::Create, "Disk full"},
      {EDQUOT, Operation::Write, "Disk full"},
      {EIO, Operation::OpenToRead, "Device I/O error"},
      {EIO, Operation::Read, "Device I/O error"},
      {EIO, Operation::Write, "Device I/O error"},
      {ENXIO, Operation::OpenToWrite, "Device unavailable"},
      // A drive without its medium, or with one it cannot read.
      {ENOMEDIUM, Operation::OpenToRead, "Disk not ready"},
      {ENOMEDIUM, Operation::Create, "Disk not ready"},
      {ENOMEDIUM, Operation::Write, "Disk not ready"},
      {EMEDIUMTYPE, Operation::OpenToWrite, "Disk-media error"},
      {EMEDIUMTYPE, Operation::Read, "Disk-media error"},
      // A host path past what the host takes (a very deep working directory).
      {ENAMETOOLONG, Operation::OpenToRead, "Bad file name"},
      {ENAMETOOLONG, Operation::OpenToWrite, "Bad file name"},
      {ENAMETOOLONG, Operation::Create, "Bad file name"},
      {EINVAL, Operation::OpenToRead, "File not found"},
      {EINVAL, Operation::OpenToWrite, "Too many files"},
      {EINVAL, Operation::Read, "Path/File access error"},
      {EBADF, Operation::Write, "Path/File access error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_message(failure_for(c.operation, refusal_for_errno(c.error))), c.message)
        << "errno " << c.error << " in step " << int(c.operation);
  }
}

struct PosixFileSystemTest : ::testing::Test {
  void SetUp() override { directory.write("file", "0123456789"); }
  std::string path(std::string_view name) { return directory.file(name); }

  TempDir directory;
  PosixFileSystem file_system;
  FileSystem::Handle handle = -1;
};

TEST_F(PosixFileSystemTest, AHostPathTooLongIsNamedSo) {
  const std::string too_long = path(std::string(5000, 'n'));
  EXPECT_EQ(file_system.open_for_reading(too_long, handle), Refusal::NameTooLong);
  EXPECT_EQ(file_system.open_for_writing(too_long, handle), Refusal::NameTooLong);
}

TEST_F(PosixFileSystemTest, MissingFileAndMissingDirectory) {
  EXPECT_EQ(file_system.open_for_reading(path("none"), handle), Refusal::FileMissing);
  EXPECT_EQ(file_system.open_for_writing(path("none"), handle), Refusal::FileMissing);
  EXPECT_EQ(file_system.open_for_reading(path("nodir/x"), handle), Refusal::PathMissing);
  EXPECT_EQ(file_system.open_for_writing(path("nodir/x"), handle), Refusal::PathMissing);
  std::string made;
  EXPECT_EQ(file_system.create_replacement(path("nodir/x"), -1, handle, made),
            Refusal::PathMissing);
  EXPECT_EQ(file_system.open_for_reading(path("file/x"), handle), Refusal::PathMissing);
}

TEST_F(PosixFileSystemTest, DirectoriesAndReadOnlyFilesAreRefused) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  EXPECT_EQ(file_system.open_for_reading(path("sub"), handle), Refusal::AccessDenied);
  EXPECT_EQ(file_system.open_for_writing(path("sub"), handle), Refusal::AccessDenied);
  // No write bit at all: refused even for a user the system lets write.
  ASSERT_EQ(::chmod(path("file").c_str(), 0444), 0);
  EXPECT_EQ(file_system.open_for_writing(path("file"), handle), Refusal::AccessDenied);
  ASSERT_EQ(file_system.open_for_reading(path("file"), handle), Refusal::None);
  EXPECT_EQ(file_system.close(handle), Refusal::None);
}

TEST_F(PosixFileSystemTest, BlocksAndTheCut) {
  ASSERT_EQ(file_system.open_for_reading(path("file"), handle), Refusal::None);
  unsigned char block[4];
  std::size_t count = 0;
  std::string got;
  do {
    ASSERT_EQ(file_system.read(handle, block, count), Refusal::None);
    got.append(reinterpret_cast<char*>(block), count);
  } while (count > 0);
  EXPECT_EQ(got, "0123456789");
  EXPECT_FALSE(file_system.is_character_device(handle));
  EXPECT_EQ(file_system.close(handle), Refusal::None);

  ASSERT_EQ(file_system.open_for_writing(path("file"), handle), Refusal::None);
  EXPECT_EQ(directory.read("file"), "0123456789");  // opening leaves the contents
  EXPECT_EQ(file_system.cut(handle), Refusal::None);
  const unsigned char line[] = {'a', '\r', '\n'};
  std::size_t written = 0;
  EXPECT_EQ(file_system.write(handle, line, written), Refusal::None);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(file_system.close(handle), Refusal::None);
  EXPECT_EQ(directory.read("file"), "a\r\n");
}

std::vector<std::string> sorted_entries(PosixFileSystem& file_system, const std::string& path) {
  std::vector<std::string> names = file_system.list_directory(path);
  std::sort(names.begin(), names.end());
  return names;
}

// A new file beside the target: hidden, its own, with the bits of a new file
// or of the file it replaces, whatever the umask; taken away again whole.
TEST_F(PosixFileSystemTest, ReplacementsAreMadeBesideTheTarget) {
  ASSERT_EQ(::chmod(path("file").c_str(), 0640), 0);
  const mode_t mask = ::umask(027);
  ASSERT_EQ(file_system.open_for_writing(path("file"), handle), Refusal::None);
  FileSystem::Handle fresh = -1;
  FileSystem::Handle second = -1;
  std::string made;
  std::string made_second;
  const Refusal like_old = file_system.create_replacement(path("file"), handle, fresh, made);
  const Refusal like_new = file_system.create_replacement(path("new"), -1, second, made_second);
  ::umask(mask);
  ASSERT_EQ(like_old, Refusal::None);
  ASSERT_EQ(like_new, Refusal::None);
  EXPECT_EQ(file_system.close(handle), Refusal::None);
  EXPECT_NE(made, made_second);
  for (const std::string& name : {made, made_second}) {
    EXPECT_EQ(name.rfind(directory.path() + "/.", 0), 0u) << name;
  }
  struct stat status {};
  ASSERT_EQ(::fstat(fresh, &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_size, 0);
  ASSERT_EQ(::fstat(second, &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);  // 0666 less the umask 027
  EXPECT_EQ(file_system.sync(fresh), Refusal::None);
  EXPECT_EQ(file_system.close(fresh), Refusal::None);
  EXPECT_EQ(file_system.close(second), Refusal::None);
  EXPECT_EQ(file_system.remove(made_second), Refusal::None);
  EXPECT_EQ(file_system.replace(made, path("file")), Refusal::None);
  EXPECT_EQ(file_system.sync_folder(path("file")), Refusal::None);
  EXPECT_EQ(sorted_entries(file_system, directory.path()), std::vector<std::string>{"file"});
  EXPECT_EQ(directory.read("file"), "");
}

// A folder that lets its files be written but takes no new entry: the save
// is refused before anything is written, the folder as it was.
TEST_F(PosixFileSystemTest, AReadOnlyFolderTakesNoReplacement) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  ASSERT_EQ(::chmod(directory.path().c_str(), 0555), 0);
  ASSERT_EQ(file_system.open_for_writing(path("file"), handle), Refusal::None);
  FileSystem::Handle fresh = -1;
  std::string made;
  EXPECT_EQ(file_system.create_replacement(path("file"), handle, fresh, made),
            Refusal::AccessDenied);
  file_system.close(handle);
  ASSERT_EQ(::chmod(directory.path().c_str(), 0700), 0);
  EXPECT_EQ(sorted_entries(file_system, directory.path()), std::vector<std::string>{"file"});
}

// Root gives a replacement the old file's owner and group.
TEST_F(PosixFileSystemTest, AReplacementKeepsTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_EQ(::chown(path("file").c_str(), 65534, 65534), 0);
  ASSERT_EQ(file_system.open_for_writing(path("file"), handle), Refusal::None);
  FileSystem::Handle fresh = -1;
  std::string made;
  ASSERT_EQ(file_system.create_replacement(path("file"), handle, fresh, made), Refusal::None);
  struct stat status {};
  ASSERT_EQ(::fstat(fresh, &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  file_system.close(handle);
  file_system.close(fresh);
  file_system.remove(made);
}

// Only a regular file with a single name is replaced; the other names of a
// file with several must see what is saved. The device is a scratch node.
TEST_F(PosixFileSystemTest, WhatIsReplaced) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::link(path("file").c_str(), path("other name").c_str()), 0);
  directory.write("single", "x");
  std::string no_device;
  const std::string device = scratch_null_device(directory, no_device);
  const struct {
    std::string path;
    bool replaceable;
  } cases[] = {
      {path("single"), true},
      {path("file"), false},
      {device, false},
      {path("fifo"), false},
  };
  for (const auto& c : cases) {
    if (c.path.empty()) continue;  // no device
    const Refusal opened = c.path.ends_with("fifo")
                               ? file_system.open_for_reading(c.path, handle)
                               : file_system.open_for_writing(c.path, handle);
    ASSERT_EQ(opened, Refusal::None) << c.path;
    EXPECT_EQ(file_system.is_replaceable(handle), c.replaceable) << c.path;
    file_system.close(handle);
  }
  if (device.empty()) GTEST_SKIP() << "the device case: " << no_device;
}

// The kernel's protected-symlinks rule: a link in a shared folder is
// followed only by its owner, or when it belongs to the folder's owner.
TEST(SaveTargetLinks, FollowedAsTheProtectedSymlinksRuleAllows) {
  const struct {
    LinkPlace place;
    bool followed;
  } cases[] = {
      {{1000, 1000, 0, true}, true},       // the user's own link in /tmp
      {{1000, 65534, 0, true}, false},     // another user's link in /tmp
      {{0, 65534, 0, true}, false},        // ... also for root
      {{1000, 65534, 65534, true}, true},  // the folder's owner's link
      {{1000, 65534, 0, false}, true},     // a folder that is not shared
  };
  for (const auto& c : cases) {
    EXPECT_EQ(link_may_be_followed(c.place), c.followed)
        << c.place.process_user << " " << c.place.link_owner << " " << c.place.folder_owner
        << " " << c.place.shared_folder;
  }
}

TEST_F(PosixFileSystemTest, SaveTargetsThroughLinks) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("sub/../file", path("relative").c_str()), 0);
  ASSERT_EQ(::symlink(path("relative").c_str(), path("chain").c_str()), 0);
  ASSERT_EQ(::symlink("../gone", path("sub/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop", path("loop").c_str()), 0);
  ASSERT_EQ(::symlink("sub", path("to a folder").c_str()), 0);
  const struct {
    std::string name;
    Refusal refusal;
    std::string target;
  } cases[] = {
      {path("file"), Refusal::None, path("file")},
      {path("missing"), Refusal::None, path("missing")},
      {path("relative"), Refusal::None, path("sub/../file")},
      {path("chain"), Refusal::None, path("sub/../file")},
      {path("sub/dangling"), Refusal::None, path("sub/../gone")},
      {path("to a folder"), Refusal::None, path("sub")},
      {path("loop"), Refusal::PathMissing, ""},
      {path("nodir/x"), Refusal::PathMissing, ""},
  };
  for (const auto& c : cases) {
    std::string target;
    EXPECT_EQ(file_system.resolve_save_target(c.name, target), c.refusal) << c.name;
    if (c.refusal == Refusal::None) {
      EXPECT_EQ(target, c.target) << c.name;
    }
  }
}

// A descriptor's link in /proc leads to the object, not to a name: a file
// that has a name is saved under it; a pipe is opened through the link.
TEST_F(PosixFileSystemTest, DescriptorLinksLeadToWhatIsOpen) {
  Pipe pipe;
  const int file = ::open(path("file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const std::string to_pipe = "/proc/self/fd/" + std::to_string(pipe.write_end());
  const std::string to_file = "/dev/fd/" + std::to_string(file);
  std::string target;
  EXPECT_EQ(file_system.resolve_save_target(to_file, target), Refusal::None);
  EXPECT_EQ(target, path("file"));
  ASSERT_EQ(file_system.resolve_save_target(to_pipe, target), Refusal::None);
  EXPECT_EQ(target, to_pipe);
  ASSERT_EQ(file_system.open_for_writing(target, handle), Refusal::None);
  EXPECT_FALSE(file_system.is_replaceable(handle));
  const unsigned char byte[] = {'x'};
  std::size_t written = 0;
  EXPECT_EQ(file_system.write(handle, byte, written), Refusal::None);
  EXPECT_EQ(file_system.close(handle), Refusal::None);
  pipe.close_write_end();
  EXPECT_EQ(pipe.read_all(), "x");
  ::close(file);
}

// A link that another user planted in a shared folder is never followed,
// whether it leads to a file or nowhere yet.
TEST_F(PosixFileSystemTest, APlantedLinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link as another user";
  ASSERT_EQ(::chmod(directory.path().c_str(), 01777), 0);
  ASSERT_EQ(::symlink(path("file").c_str(), path("planted").c_str()), 0);
  ASSERT_EQ(::symlink(path("nothing").c_str(), path("dangling").c_str()), 0);
  ASSERT_EQ(::lchown(path("planted").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(path("dangling").c_str(), 65534, 65534), 0);
  std::string target;
  EXPECT_EQ(file_system.resolve_save_target(path("planted"), target), Refusal::AccessDenied);
  EXPECT_EQ(file_system.resolve_save_target(path("dangling"), target), Refusal::AccessDenied);
  // The folder's own owner's links are followed.
  ASSERT_EQ(::chown(directory.path().c_str(), 65534, 65534), 0);
  EXPECT_EQ(file_system.resolve_save_target(path("planted"), target), Refusal::None);
  EXPECT_EQ(target, path("file"));
}

// On a scratch node of the null device.
TEST_F(PosixFileSystemTest, CharacterDevices) {
  std::string no_device;
  const std::string device = scratch_null_device(directory, no_device);
  if (device.empty()) GTEST_SKIP() << no_device;
  ASSERT_EQ(file_system.open_for_writing(device, handle), Refusal::None);
  EXPECT_TRUE(file_system.is_character_device(handle));
  EXPECT_FALSE(file_system.is_terminal(handle));
  EXPECT_EQ(file_system.cut(handle), Refusal::None);
  EXPECT_EQ(file_system.close(handle), Refusal::None);

  ASSERT_EQ(file_system.open_for_reading(path("file"), handle), Refusal::None);
  EXPECT_FALSE(file_system.is_terminal(handle));
  EXPECT_EQ(file_system.close(handle), Refusal::None);
}

TEST_F(PosixFileSystemTest, APseudoTerminalIsATerminal) {
  Pty pty;
  ASSERT_EQ(file_system.open_for_writing(::ttyname(pty.slave()), handle), Refusal::None);
  EXPECT_TRUE(file_system.is_character_device(handle));
  EXPECT_TRUE(file_system.is_terminal(handle));
  EXPECT_EQ(file_system.close(handle), Refusal::None);
}

TEST_F(PosixFileSystemTest, APipeWithoutReaderDoesNotHang) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(file_system.open_for_writing(path("fifo"), handle), Refusal::NoDevice);
  ASSERT_EQ(file_system.open_for_reading(path("fifo"), handle), Refusal::None);
  unsigned char byte = 0;
  std::size_t count = 1;
  EXPECT_EQ(file_system.read(handle, {&byte, 1}, count), Refusal::None);
  EXPECT_EQ(count, 0u);  // no writer: the end at once
  EXPECT_EQ(file_system.close(handle), Refusal::None);
}

TEST_F(PosixFileSystemTest, DirectoryAndEntries) {
  directory.write("Other", "");
  std::vector<std::string> names = file_system.list_directory(directory.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other", "file"}));
  EXPECT_TRUE(file_system.list_directory(path("none")).empty());
  EXPECT_TRUE(file_system.exists(path("Other")));
  EXPECT_FALSE(file_system.exists(path("other")));
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(file_system.working_directory(), std::string(here));
}

// SIGUSR1 with a handler that asks for no restart, so that a call waiting
// when it arrives ends with EINTR; the old handling is put back afterwards.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { handled.fetch_add(1); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &saved_);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &saved_, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

  static inline std::atomic<int> handled{0};

 private:
  struct sigaction saved_ {};
};

// Whether thread `tid` of this process sleeps in a system call.
bool sleeps(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] == 'S';
}

// A helper thread that waits until the calling thread sleeps in its next
// call, interrupts it once with the signal, and then runs `unblock`, which
// lets the call finish.
std::thread interrupt_then(std::function<void()> unblock) {
  const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
  const pthread_t target = ::pthread_self();
  return std::thread([tid, target, unblock = std::move(unblock)] {
    while (!sleeps(tid)) std::this_thread::yield();
    const int before = InterruptingSignal::handled.load();
    ::pthread_kill(target, SIGUSR1);
    while (InterruptingSignal::handled.load() == before) std::this_thread::yield();
    unblock();
  });
}

// An interrupted wait on a pipe is made again: the bytes that come later
// arrive whole, the bytes waiting to go all go.
TEST_F(PosixFileSystemTest, AnInterruptedReadWaitsAgain) {
  Pipe pipe;
  InterruptingSignal signal;
  std::thread helper = interrupt_then([&] { pipe.write("late"); });
  unsigned char into[16];
  std::size_t count = 0;
  EXPECT_EQ(file_system.read(pipe.read_end(), into, count), Refusal::None);
  helper.join();
  EXPECT_EQ(std::string(into, into + count), "late");
}

TEST_F(PosixFileSystemTest, AnInterruptedWriteWaitsAgain) {
  Pipe pipe;
  ::fcntl(pipe.write_end(), F_SETPIPE_SZ, 4096);
  // Fill the pipe, so that the next write waits for room.
  ASSERT_EQ(::fcntl(pipe.write_end(), F_SETFL, O_NONBLOCK), 0);
  std::size_t filled = 0;
  while (::write(pipe.write_end(), "f", 1) == 1) ++filled;
  ASSERT_EQ(::fcntl(pipe.write_end(), F_SETFL, 0), 0);
  const std::string block(512, 'w');
  std::string drained;
  InterruptingSignal signal;
  std::thread helper = interrupt_then([&] {
    char chunk[1024];
    while (drained.size() < filled + block.size()) {
      const ssize_t got = ::read(pipe.read_end(), chunk, sizeof chunk);
      if (got <= 0) break;
      drained.append(chunk, static_cast<std::size_t>(got));
    }
  });
  std::size_t written = 0;
  EXPECT_EQ(file_system.write(pipe.write_end(),
                              std::span(reinterpret_cast<const unsigned char*>(block.data()),
                                        block.size()),
                              written),
            Refusal::None);
  pipe.close_write_end();  // a helper still draining sees the end
  helper.join();
  EXPECT_EQ(written, block.size());
  EXPECT_EQ(drained, std::string(filled, 'f') + block);
}

// Waits that a test scripts: each wait runs `on_wait` (which may throw, or
// make the handle ready) and answers `ready`; every call is noted.
struct ScriptedWaits : TransferWaits {
  bool until_ready(int, short events) override {
    calls += events == POLLIN ? "in " : "out ";
    if (on_wait) on_wait();
    return ready;
  }
  void check(int) override { calls += "check "; }

  std::function<void()> on_wait;
  bool ready = true;
  std::string calls;
};

struct Thrown {};

// A transfer that cannot go ahead waits through the host's waits (which may
// end the run, or at the end refuse to wait), and every transfer is followed
// by a check, also on a file that never waits.
TEST_F(PosixFileSystemTest, TransfersWaitThroughTheHost) {
  const auto fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  unsigned char into[16];
  std::size_t count = 0;
  {
    ScriptedWaits waits;
    PosixFileSystem host_file_system(&waits);
    ASSERT_EQ(host_file_system.open_for_reading(path("file"), handle), Refusal::None);
    EXPECT_EQ(host_file_system.read(handle, into, count), Refusal::None);
    EXPECT_EQ(host_file_system.close(handle), Refusal::None);
    EXPECT_EQ(waits.calls, "check ");
  }
  {
    SCOPED_TRACE("a pipe with nothing yet: waited for, then read");
    ScriptedWaits waits;
    waits.on_wait = [&] { ASSERT_EQ(::write(writer, "late", 4), 4); };
    PosixFileSystem host_file_system(&waits);
    ASSERT_EQ(host_file_system.open_for_reading(fifo, handle), Refusal::None);
    EXPECT_EQ(host_file_system.read(handle, into, count), Refusal::None);
    EXPECT_EQ(std::string(into, into + count), "late");
    EXPECT_EQ(waits.calls, "in check ");

    SCOPED_TRACE("a wait that ends the run");
    waits.on_wait = [] { throw Thrown{}; };
    EXPECT_THROW(host_file_system.read(handle, into, count), Thrown);

    SCOPED_TRACE("at the end: not waited for");
    waits.on_wait = nullptr;
    waits.ready = false;
    EXPECT_NE(host_file_system.read(handle, into, count), Refusal::None);
    EXPECT_EQ(host_file_system.close(handle), Refusal::None);
  }
  {
    SCOPED_TRACE("a full pipe: waited for room");
    ScriptedWaits waits;
    PosixFileSystem host_file_system(&waits);
    ASSERT_EQ(host_file_system.open_for_writing(fifo, handle), Refusal::None);
    ::fcntl(handle, F_SETPIPE_SZ, 4096);
    const std::string page(4096, 'f');
    std::size_t written = 0;
    const auto bytes = [](const std::string& text) {
      return std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    char drained[8192];
    while (::read(writer, drained, sizeof drained) > 0) {
    }
    EXPECT_EQ(host_file_system.write(handle, bytes(page), written), Refusal::None);
    waits.on_wait = [&] { ASSERT_GT(::read(writer, drained, sizeof drained), 0); };
    EXPECT_EQ(host_file_system.write(handle, bytes("more"), written), Refusal::None);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(waits.calls, "check out check ");
    EXPECT_EQ(host_file_system.close(handle), Refusal::None);
  }
  ::close(writer);
}

// The fake that the other tests run on cuts as the real file system does:
// to length zero, the offset left where it was, so that a write after the
// cut leaves a hole before its bytes.
TEST_F(PosixFileSystemTest, TheFakeCutsAsTheRealOneDoes) {
  MemoryFileSystem fake;
  fake.add_file("/file", "0123456789");
  const auto write_cut_write = [](FileSystem& system, const std::string& file) {
    FileSystem::Handle handle = -1;
    std::size_t written = 0;
    const unsigned char before[] = {'a', 'b'};
    const unsigned char after[] = {'c'};
    EXPECT_EQ(system.open_for_writing(file, handle), Refusal::None);
    EXPECT_EQ(system.write(handle, before, written), Refusal::None);
    EXPECT_EQ(system.cut(handle), Refusal::None);
    EXPECT_EQ(system.write(handle, after, written), Refusal::None);
    EXPECT_EQ(system.close(handle), Refusal::None);
  };
  write_cut_write(file_system, path("file"));
  write_cut_write(fake, "/file");
  EXPECT_EQ(directory.read("file"), std::string("\0\0c", 3));
  EXPECT_EQ(fake.contents("/file"), directory.read("file"));
}

// A file past 2 GiB (sparse: it takes no room) is a file like any other, on
// a 32-bit machine too: opened to read and to write, read from its start,
// listed in its folder.
TEST_F(PosixFileSystemTest, AFilePastTwoGibibytesIsAFileLikeAnyOther) {
  const int fd = ::open(path("large").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const int made = ::ftruncate64(fd, (off64_t{1} << 31) + 1);
  ::close(fd);
  if (made != 0) GTEST_SKIP() << "this file system holds no file of that size";
  ASSERT_EQ(file_system.open_for_reading(path("large"), handle), Refusal::None);
  unsigned char bytes[16];
  std::size_t count = 0;
  EXPECT_EQ(file_system.read(handle, bytes, count), Refusal::None);
  EXPECT_EQ(count, sizeof bytes);
  EXPECT_EQ(file_system.close(handle), Refusal::None);
  ASSERT_EQ(file_system.open_for_writing(path("large"), handle), Refusal::None);
  EXPECT_EQ(file_system.close(handle), Refusal::None);
  const std::vector<std::string> names = file_system.list_directory(directory.path());
  EXPECT_NE(std::find(names.begin(), names.end(), "large"), names.end());
}

}  // namespace
}  // namespace mero::files

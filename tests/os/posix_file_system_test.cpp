#include "os/posix_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "failure/failure_numbers.h"
#include "failure/report.h"
#include "files/refusals.h"
#include "files/save_place.h"
#include "support/memory_file_system.h"
#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty.h"
#include "support/run_program.h"
#include "support/scratch_device.h"

namespace mero::files {
namespace {

using os::PosixFileSystem;
using os::refusal_for_errno;
using os::TransferWaits;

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
      {ENFILE, Operation::OpenToWrite, "Too many files"},
      {EMFILE, Operation::Create, "Too many files"},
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

// Opens the entry that a save to `path` writes, as a save opens it.
Refusal open_to_save(FileSystem& file_system, const std::string& path,
                     FileSystem::Handle& handle) {
  SavePlace place;
  if (const Refusal refusal = find_save_place(file_system, path, place);
      refusal != Refusal::None) {
    return refusal;
  }
  const Refusal refusal = place.entry.kind == EntryKind::Missing
                              ? Refusal::FileMissing
                              : file_system.open_for_writing(place.folder, place.name, handle);
  file_system.close(place.folder);
  return refusal;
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
  EXPECT_EQ(open_to_save(file_system, too_long, handle), Refusal::NameTooLong);
}

TEST_F(PosixFileSystemTest, MissingFileAndMissingDirectory) {
  EXPECT_EQ(file_system.open_for_reading(path("none"), handle), Refusal::FileMissing);
  EXPECT_EQ(open_to_save(file_system, path("none"), handle), Refusal::FileMissing);
  EXPECT_EQ(file_system.open_for_reading(path("nodir/x"), handle), Refusal::PathMissing);
  EXPECT_EQ(open_to_save(file_system, path("nodir/x"), handle), Refusal::PathMissing);
  EXPECT_EQ(file_system.open_for_reading(path("file/x"), handle), Refusal::PathMissing);
}

TEST_F(PosixFileSystemTest, DirectoriesAreRefused) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  EXPECT_EQ(file_system.open_for_reading(path("sub"), handle), Refusal::AccessDenied);
  EXPECT_EQ(open_to_save(file_system, path("sub"), handle), Refusal::AccessDenied);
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

  ASSERT_EQ(open_to_save(file_system, path("file"), handle), Refusal::None);
  EXPECT_EQ(directory.read("file"), "0123456789");  // opening leaves the contents
  const unsigned char line[] = {'a', '\r', '\n'};
  std::size_t written = 0;
  EXPECT_EQ(file_system.write(handle, line, written), Refusal::None);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(directory.read("file"), "a\r\n3456789");  // written over
  EXPECT_EQ(file_system.cut(handle, 3), Refusal::None);
  EXPECT_EQ(file_system.close(handle), Refusal::None);
  EXPECT_EQ(directory.read("file"), "a\r\n");
}

std::vector<std::string> sorted_entries(PosixFileSystem& file_system, const std::string& path) {
  std::vector<std::string> names = file_system.list_directory(path);
  std::sort(names.begin(), names.end());
  return names;
}

// Where an open folder is now.
std::string folder_path(FileSystem::Handle folder) {
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder)).string();
}

// The new file of a save: hidden, distinct, the process user's alone whatever
// the umask, until it is given its bits and owner; then put in place in one
// step, or taken away whole.
TEST_F(PosixFileSystemTest, ANewFileIsPrivateUntilItIsGivenItsBits) {
  FileSystem::Handle folder = -1;
  ASSERT_EQ(file_system.open_root(folder), Refusal::None);
  SavePlace place;
  ASSERT_EQ(find_save_place(file_system, path("file"), place), Refusal::None);
  file_system.close(folder);
  const mode_t mask = ::umask(0);
  FileSystem::Handle fresh = -1;
  FileSystem::Handle second = -1;
  std::string made;
  std::string made_second;
  const Refusal first_made = file_system.create_hidden(place.folder, fresh, made);
  const Refusal second_made = file_system.create_hidden(place.folder, second, made_second);
  ::umask(mask);
  ASSERT_EQ(first_made, Refusal::None);
  ASSERT_EQ(second_made, Refusal::None);
  EXPECT_NE(made, made_second);
  EXPECT_TRUE(made.starts_with('.')) << made;
  struct stat status {};
  ASSERT_EQ(::fstat(fresh, &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_EQ(file_system.give_attributes(fresh, 0640, status.st_uid, status.st_gid),
            Refusal::None);
  ASSERT_EQ(::fstat(fresh, &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(file_system.sync(fresh), Refusal::None);
  EXPECT_EQ(file_system.close(fresh), Refusal::None);
  EXPECT_EQ(file_system.close(second), Refusal::None);
  EXPECT_EQ(file_system.remove_in(place.folder, made_second), Refusal::None);
  EXPECT_EQ(file_system.rename_in(place.folder, made, "file"), Refusal::None);
  EXPECT_EQ(file_system.sync_folder(place.folder), Refusal::None);
  file_system.close(place.folder);
  EXPECT_EQ(sorted_entries(file_system, directory.path()), std::vector<std::string>{"file"});
  EXPECT_EQ(directory.read("file"), "");
}

// Root gives a new file the old file's owner and group; a user who may not
// is refused, and the file stays the user's.
TEST_F(PosixFileSystemTest, AnOwnerIsGivenOnlyWhereTheProcessMay) {
  SavePlace place;
  ASSERT_EQ(find_save_place(file_system, path("file"), place), Refusal::None);
  FileSystem::Handle fresh = -1;
  std::string made;
  ASSERT_EQ(file_system.create_hidden(place.folder, fresh, made), Refusal::None);
  // An owner and group that are not the process's own, also when the tests
  // run as nobody.
  const uid_t owner = ::geteuid() == 65534 ? 4242 : 65534;
  const gid_t group = ::getegid() == 65534 ? 4242 : 65534;
  const Refusal given = file_system.give_attributes(fresh, 0644, owner, group);
  struct stat status {};
  ASSERT_EQ(::fstat(fresh, &status), 0);
  if (::geteuid() == 0) {
    EXPECT_EQ(given, Refusal::None);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
  } else {
    EXPECT_EQ(given, Refusal::AccessDenied);
    EXPECT_EQ(status.st_uid, ::geteuid());
  }
  file_system.close(fresh);
  file_system.remove_in(place.folder, made);
  file_system.close(place.folder);
}

// The facts that the rules of a save are applied to.
TEST_F(PosixFileSystemTest, EntriesAsTheyAre) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::link(path("file").c_str(), path("other name").c_str()), 0);
  ASSERT_EQ(::symlink("file", path("link").c_str()), 0);
  ASSERT_EQ(::chmod(path("file").c_str(), 04754), 0);
  SavePlace place;
  ASSERT_EQ(find_save_place(file_system, path("x"), place), Refusal::None);
  const struct {
    const char* name;
    EntryKind kind;
    nlink_t links;
  } cases[] = {
      {"file", EntryKind::Regular, 2},
      {"fifo", EntryKind::Fifo, 1},
      {"link", EntryKind::Link, 1},
      {".", EntryKind::Directory, 2},
  };
  for (const auto& c : cases) {
    EntryFacts facts;
    ASSERT_EQ(file_system.look_at(place.folder, c.name, facts), Refusal::None) << c.name;
    EXPECT_EQ(facts.kind, c.kind) << c.name;
    EXPECT_EQ(facts.links, c.links) << c.name;
    EXPECT_EQ(facts.owner, ::geteuid()) << c.name;
    EXPECT_FALSE(facts.mount_point) << c.name;
    EXPECT_FALSE(facts.leads_to_object) << c.name;
  }
  EntryFacts facts;
  ASSERT_EQ(file_system.look_at(place.folder, "file", facts), Refusal::None);
  EXPECT_EQ(facts.mode, 04754u);
  EXPECT_EQ(file_system.look_at(place.folder, "none", facts), Refusal::FileMissing);
  file_system.close(place.folder);
}

// Root only: a file mounted over a name is seen as such, so that no rename
// is tried over it.
TEST_F(PosixFileSystemTest, AFileMountedOverANameIsAMountPoint) {
  directory.write("other", "x");
  if (::mount(path("other").c_str(), path("file").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "no bind mount can be made here: " << std::strerror(errno);
  }
  SavePlace place;
  EXPECT_EQ(find_save_place(file_system, path("file"), place), Refusal::None);
  EXPECT_TRUE(place.entry.mount_point);
  file_system.close(place.folder);
  ::umount2(path("file").c_str(), MNT_DETACH);
}

// Room is reserved without a change of length or bytes, or refused as a
// full disk before anything is written.
TEST_F(PosixFileSystemTest, RoomIsReservedOrRefusedBeforeAnyWrite) {
  ASSERT_EQ(open_to_save(file_system, path("file"), handle), Refusal::None);
  EXPECT_EQ(file_system.reserve(handle, 100000), Refusal::None);
  EXPECT_EQ(directory.read("file"), "0123456789");
  file_system.close(handle);
  const std::string disk = path("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  }
  directory.write("disk/old", "old bytes");
  ASSERT_EQ(open_to_save(file_system, disk + "/old", handle), Refusal::None);
  EXPECT_EQ(file_system.reserve(handle, 1 << 20), Refusal::NoSpace);
  file_system.close(handle);
  EXPECT_EQ(directory.read("disk/old"), "old bytes");
  ::umount2(disk.c_str(), MNT_DETACH);
}

// Where the walk ends, through the links that may be followed; the kernel's
// own limit of links in a path is the walk's too.
TEST_F(PosixFileSystemTest, SavePlacesThroughLinks) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("sub/../file", path("relative").c_str()), 0);
  ASSERT_EQ(::symlink(path("relative").c_str(), path("chain").c_str()), 0);
  ASSERT_EQ(::symlink("../gone", path("sub/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop", path("loop").c_str()), 0);
  ASSERT_EQ(::symlink("sub", path("to a folder").c_str()), 0);
  // link1 -> file, link2 -> link1, ... link41 -> link40.
  ASSERT_EQ(::symlink("file", path("link1").c_str()), 0);
  for (int n = 2; n <= 41; ++n) {
    const std::string name = "link" + std::to_string(n);
    ASSERT_EQ(::symlink(("link" + std::to_string(n - 1)).c_str(), path(name).c_str()), 0);
  }
  const struct {
    std::string name;
    Refusal refusal;
    std::string folder;
    std::string entry;
  } cases[] = {
      {path("file"), Refusal::None, directory.path(), "file"},
      {path("missing"), Refusal::None, directory.path(), "missing"},
      {path("relative"), Refusal::None, directory.path(), "file"},
      {path("chain"), Refusal::None, directory.path(), "file"},
      {path("sub/dangling"), Refusal::None, directory.path(), "gone"},
      {path("to a folder/x"), Refusal::None, path("sub"), "x"},
      {path("link40"), Refusal::None, directory.path(), "file"},
      {path("link41"), Refusal::PathMissing, "", ""},
      {path("loop"), Refusal::PathMissing, "", ""},
      {path("nodir/x"), Refusal::PathMissing, "", ""},
      {path("file/x"), Refusal::PathMissing, "", ""},
  };
  for (const auto& c : cases) {
    SavePlace place;
    EXPECT_EQ(find_save_place(file_system, c.name, place), c.refusal) << c.name;
    if (c.refusal != Refusal::None) continue;
    EXPECT_EQ(folder_path(place.folder), c.folder) << c.name;
    EXPECT_EQ(place.name, c.entry) << c.name;
    file_system.close(place.folder);
  }
}

// A descriptor's link in /proc leads to the object, not to a name: a file
// that has a name is saved under it; a pipe, and a file removed since it was
// opened, are opened through the link (never under the name "file (deleted)").
TEST_F(PosixFileSystemTest, DescriptorLinksLeadToWhatIsOpen) {
  Pipe pipe;
  const int file = ::open(path("file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  directory.write("removed", "gone");
  const int removed = ::open(path("removed").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(removed, 0);
  ASSERT_EQ(::unlink(path("removed").c_str()), 0);
  SavePlace place;
  ASSERT_EQ(find_save_place(file_system, "/dev/fd/" + std::to_string(file), place),
            Refusal::None);
  EXPECT_EQ(folder_path(place.folder), directory.path());
  EXPECT_EQ(place.name, "file");
  file_system.close(place.folder);
  for (const int fd : {pipe.write_end(), removed}) {
    SCOPED_TRACE(fd);
    ASSERT_EQ(find_save_place(file_system, "/proc/self/fd/" + std::to_string(fd), place),
              Refusal::None);
    EXPECT_EQ(place.name, std::to_string(fd));
    EXPECT_TRUE(place.entry.leads_to_object);
    ASSERT_EQ(file_system.open_for_writing(place.folder, place.name, handle), Refusal::None);
    file_system.close(place.folder);
    const unsigned char byte[] = {'x'};
    std::size_t written = 0;
    EXPECT_EQ(file_system.write(handle, byte, written), Refusal::None);
    EXPECT_EQ(file_system.close(handle), Refusal::None);
  }
  pipe.close_write_end();
  EXPECT_EQ(pipe.read_all(), "x");
  char first = 0;
  EXPECT_EQ(::pread(removed, &first, 1, 0), 1);
  EXPECT_EQ(first, 'x');
  EXPECT_EQ(sorted_entries(file_system, directory.path()), std::vector<std::string>{"file"});
  ::close(file);
  ::close(removed);
}

// A link that another user planted in a shared folder is never followed,
// whether it is the last component or a folder's, and whether it leads to a
// file or nowhere yet; the folder's owner's links are.
TEST_F(PosixFileSystemTest, APlantedLinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link as another user";
  ASSERT_EQ(::chmod(directory.path().c_str(), 01777), 0);
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  for (const auto& [name, leads_to] : {std::pair{"planted", path("file")},
                                       std::pair{"dangling", path("nothing")},
                                       std::pair{"folder", path("sub")}}) {
    ASSERT_EQ(::symlink(leads_to.c_str(), path(name).c_str()), 0);
    ASSERT_EQ(::lchown(path(name).c_str(), 65534, 65534), 0);
  }
  SavePlace place;
  for (const char* name : {"planted", "dangling", "folder/x"}) {
    EXPECT_EQ(find_save_place(file_system, path(name), place), Refusal::AccessDenied) << name;
  }
  // Sticky but not writable by others: not shared.
  ASSERT_EQ(::chmod(directory.path().c_str(), 01775), 0);
  ASSERT_EQ(find_save_place(file_system, path("folder/x"), place), Refusal::None);
  file_system.close(place.folder);
  ASSERT_EQ(::chmod(directory.path().c_str(), 01777), 0);
  ASSERT_EQ(::chown(directory.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(find_save_place(file_system, path("planted"), place), Refusal::None);
  EXPECT_EQ(place.name, "file");
  file_system.close(place.folder);
}

// On a scratch node of the null device.
TEST_F(PosixFileSystemTest, CharacterDevices) {
  std::string no_device;
  const std::string device = scratch_null_device(directory, no_device);
  if (device.empty()) GTEST_SKIP() << no_device;
  ASSERT_EQ(open_to_save(file_system, device, handle), Refusal::None);
  EXPECT_TRUE(file_system.is_character_device(handle));
  EXPECT_FALSE(file_system.is_terminal(handle));
  EXPECT_EQ(file_system.cut(handle, 0), Refusal::None);
  EXPECT_EQ(file_system.close(handle), Refusal::None);

  ASSERT_EQ(file_system.open_for_reading(path("file"), handle), Refusal::None);
  EXPECT_FALSE(file_system.is_terminal(handle));
  EXPECT_EQ(file_system.close(handle), Refusal::None);
}

TEST_F(PosixFileSystemTest, APseudoTerminalIsATerminal) {
  Pty pty;
  ASSERT_EQ(open_to_save(file_system, ::ttyname(pty.slave()), handle), Refusal::None);
  EXPECT_TRUE(file_system.is_character_device(handle));
  EXPECT_TRUE(file_system.is_terminal(handle));
  EXPECT_EQ(file_system.close(handle), Refusal::None);
}

TEST_F(PosixFileSystemTest, APipeWithoutReaderDoesNotHang) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  EXPECT_EQ(open_to_save(file_system, path("fifo"), handle), Refusal::NoDevice);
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

// A helper thread that waits until the calling thread sleeps in its next
// call, interrupts it once with the signal, and then runs `unblock`, which
// lets the call finish.
std::thread interrupt_then(std::function<void()> unblock) {
  const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
  const pthread_t target = ::pthread_self();
  return std::thread([tid, target, unblock = std::move(unblock)] {
    while (own_thread_state(tid) != 'S') std::this_thread::yield();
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
    ASSERT_EQ(open_to_save(host_file_system, fifo, handle), Refusal::None);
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
// to the length given, the offset left where it was, so that a write after
// the cut leaves a hole before its bytes.
TEST_F(PosixFileSystemTest, TheFakeCutsAsTheRealOneDoes) {
  MemoryFileSystem fake;
  fake.add_file("/file", "0123456789");
  const auto write_cut_write = [](FileSystem& system, const std::string& file) {
    FileSystem::Handle handle = -1;
    std::size_t written = 0;
    const unsigned char before[] = {'a', 'b'};
    const unsigned char after[] = {'c'};
    EXPECT_EQ(open_to_save(system, file, handle), Refusal::None);
    EXPECT_EQ(system.write(handle, before, written), Refusal::None);
    EXPECT_EQ(system.cut(handle, 1), Refusal::None);
    EXPECT_EQ(system.write(handle, after, written), Refusal::None);
    EXPECT_EQ(system.close(handle), Refusal::None);
  };
  write_cut_write(file_system, path("file"));
  write_cut_write(fake, "/file");
  EXPECT_EQ(directory.read("file"), std::string("a\0c", 3));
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
  ASSERT_EQ(open_to_save(file_system, path("large"), handle), Refusal::None);
  EXPECT_EQ(file_system.close(handle), Refusal::None);
  const std::vector<std::string> names = file_system.list_directory(directory.path());
  EXPECT_NE(std::find(names.begin(), names.end(), "large"), names.end());
}

}  // namespace
}  // namespace mero::files

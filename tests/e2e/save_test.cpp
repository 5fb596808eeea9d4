// Saving over files for real: a save that fails leaves the old file as it
// was and nothing beside it, a link planted in a shared folder is never
// followed, and a kill at any step of a save leaves the old file or the
// whole new one.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_size_limit.h"
#include "support/folder_entries.h"
#include "support/report_location.h"
#include "support/run_program.h"
#include "support/sanitizer.h"

namespace mero {
namespace {

// An old file of 841 bytes, and a source text of 1500 bytes in one item:
// its result takes three blocks.
const std::string kOldFile = std::string(840, 'o') + "\n";
std::string source_text(std::size_t length = 1500) {
  std::string text;
  while (text.size() < length) text += "Lorem ipsum dolor sit amet ";
  text.resize(length);
  return text;
}
constexpr std::string_view kSaveAnswers = "1\ny\nin.txt\nsecret\n1\ny\nout.txt\n";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Saves the 1500-byte result over the old file in `folder` of `directory`:
// "Disk full", the old file byte for byte, the folder as it was.
void expect_a_full_disk_keeps_the_old_file(const TempDir& directory, const std::string& folder,
                                           rlim_t size_limit) {
  const std::string path = directory.path() + "/" + folder;
  write_file(path + "/in.txt", source_text());
  write_file(path + "/out.txt", kOldFile);
  const std::vector<std::string> before = folder_entries(path);
  RunOptions options;
  options.directory = &directory;
  options.subdirectory = folder;
  RunResult run;
  {
    const FileSizeLimit limit(size_limit);
    run = run_program(kSaveAnswers, options);
  }
  EXPECT_EQ(run.status, ExitStatus::exited(1)) << visible(run.output);
  EXPECT_NE(report_location(run.output, "Disk full"), "") << visible(run.output);
  EXPECT_EQ(read_file(path + "/out.txt"), kOldFile);
  EXPECT_EQ(folder_entries(path), before);
}

TEST(SaveRun, BeyondTheFileSizeLimitTheOldFileStays) {
  TempDir directory;
  std::filesystem::create_directory(directory.file("folder"));
  // Two blocks fit, the third does not.
  expect_a_full_disk_keeps_the_old_file(directory, "folder", 1024);
}

// A tmpfs of 64 KiB, filled up to its last block by a file outside the
// folder that the save goes to: a new file beside the old one, or the old
// file written in place (it has a second name, and the result of 12000
// bytes needs more room than its own), both fail before any old byte
// changes.
TEST(SaveRun, OnAFullDiskTheOldFileStays) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "replaced");
    TempDir directory;
    const std::string disk = directory.file("disk");
    std::filesystem::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    std::filesystem::create_directory(disk + "/folder");
    write_file(disk + "/folder/in.txt", source_text(in_place ? 12000 : 1500));
    write_file(disk + "/folder/out.txt", kOldFile);
    if (in_place) {
      ASSERT_EQ(link((disk + "/folder/out.txt").c_str(), (disk + "/other").c_str()), 0);
    }
    {
      const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
      const std::string block(4096, 'f');
      while (write(filler, block.data(), block.size()) > 0) {
      }
      while (write(filler, block.data(), 1) > 0) {
      }
      close(filler);
    }
    RunOptions options;
    options.directory = &directory;
    options.subdirectory = "disk/folder";
    const std::vector<std::string> before = folder_entries(disk + "/folder");
    const RunResult run = run_program(kSaveAnswers, options);
    EXPECT_EQ(run.status, ExitStatus::exited(1)) << visible(run.output);
    EXPECT_NE(report_location(run.output, "Disk full"), "") << visible(run.output);
    EXPECT_EQ(read_file(disk + "/folder/out.txt"), kOldFile);
    EXPECT_EQ(folder_entries(disk + "/folder"), before);
    umount2(disk.c_str(), MNT_DETACH);
  }
}

// Another user's link in a shared folder (as /tmp): root's save is refused
// and the file the link leads to stays as it was, whether it exists or not.
TEST(SaveRun, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can plant a link as another user";
  TempDir shared;
  TempDir elsewhere;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  elsewhere.write("victim.txt", "root's own file\n");
  const struct {
    const char* name;
    std::string leads_to;
  } cases[] = {
      {"result.txt", elsewhere.file("victim.txt")},
      {"dangling.txt", elsewhere.file("made.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(symlink(c.leads_to.c_str(), shared.file(c.name).c_str()), 0);
    ASSERT_EQ(lchown(shared.file(c.name).c_str(), 65534, 65534), 0);
    RunOptions options;
    options.directory = &shared;
    const RunResult run =
        run_program("1\nn\nhello\nsecret\n1\ny\n" + std::string(c.name) + "\n", options);
    EXPECT_EQ(run.status, ExitStatus::exited(1)) << visible(run.output);
    EXPECT_NE(report_location(run.output, "Path/File access error"), "") << visible(run.output);
    EXPECT_EQ(std::filesystem::read_symlink(shared.file(c.name)), c.leads_to);
  }
  EXPECT_EQ(elsewhere.read("victim.txt"), "root's own file\n");
  EXPECT_EQ(folder_entries(elsewhere.path()), std::vector<std::string>{"victim.txt"});
}

// A file of the folder's owner in a shared folder, writable by everyone: the
// other user cannot give a new file its owner, so the file itself is written
// in place and stays root's, with nothing beside it.
TEST(SaveRun, AnotherOwnersWritableFileIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
  TempDir directory;
  ASSERT_EQ(chmod(directory.path().c_str(), 0755), 0);
  const std::string shared = directory.file("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  write_file(shared + "/out.txt", kOldFile);
  ASSERT_EQ(chmod((shared + "/out.txt").c_str(), 0666), 0);
  RunOptions options;
  options.directory = &directory;
  options.subdirectory = "shared";
  options.user = 65534;
  const RunResult run = run_program("1\nn\nhello\nsecret\n1\ny\nout.txt\n", options);
  if (run.status == ExitStatus::exited(127)) {
    GTEST_SKIP() << "the scratch folder is out of another user's reach: " << run.errors;
  }
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output) << run.errors;
  EXPECT_EQ(read_file(shared + "/out.txt"), "11ge'\r\n");
  struct stat status {};
  ASSERT_EQ(stat((shared + "/out.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  EXPECT_EQ(folder_entries(shared), std::vector<std::string>{"out.txt"});
}

// A file mounted over the name (a bind mount) cannot be renamed over: it is
// written in place, so the file mounted there takes the result.
TEST(SaveRun, AFileMountedOverItsNameIsWrittenInPlace) {
  TempDir directory;
  directory.write("out.txt", kOldFile);
  directory.write("mounted", kOldFile);
  if (mount(directory.file("mounted").c_str(), directory.file("out.txt").c_str(), nullptr,
            MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "no bind mount can be made here: " << std::strerror(errno);
  }
  RunOptions options;
  options.directory = &directory;
  const RunResult run = run_program("1\nn\nhello\nsecret\n1\ny\nout.txt\n", options);
  umount2(directory.file("out.txt").c_str(), MNT_DETACH);
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output) << run.errors;
  EXPECT_EQ(directory.read("mounted"), "11ge'\r\n");
  EXPECT_EQ(directory.read("out.txt"), kOldFile);  // under the mount, untouched
  EXPECT_EQ(folder_entries(directory.path()), (std::vector<std::string>{"mounted", "out.txt"}));
}

// The user's own link: the file it leads to is replaced in its own folder,
// and the link stays a link.
TEST(SaveRun, AnOwnLinkLeadsTheSaveToItsFile) {
  TempDir directory;
  std::filesystem::create_directory(directory.file("real"));
  directory.write("real/notes.txt", kOldFile);
  ASSERT_EQ(symlink("real/notes.txt", directory.file("link.txt").c_str()), 0);
  RunOptions options;
  options.directory = &directory;
  const RunResult run = run_program("1\nn\nhello\nsecret\n1\ny\nlink.txt\n", options);
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output);
  EXPECT_EQ(std::filesystem::read_symlink(directory.file("link.txt")), "real/notes.txt");
  EXPECT_EQ(directory.read("real/notes.txt"), "11ge'\r\n");
  EXPECT_EQ(folder_entries(directory.file("real")), std::vector<std::string>{"notes.txt"});
}

// Standard output as the file saved to, as a script may want the result
// alone on its own line: a pipe is written through its link in /proc, not
// taken for a name.
TEST(SaveRun, StandardOutputOnAPipeTakesTheResult) {
  const RunResult run = run_program("1\nn\nhello\nsecret\n1\ny\nC:\\DEV\\STDOUT\n");
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output) << run.errors;
  EXPECT_TRUE(run.output.ends_with("Enter filename.\nC:\\DEV\\STDOUT\n11ge'\r\n"))
      << visible(run.output);
}

// The program started under strace in `folder`, its answers from `answers`,
// with `injection` (strace -e inject= values, separated by spaces) or none;
// or with its openat calls written to the file `opens`.
pid_t start_under_strace(const std::string& folder, const std::string& answers,
                         const std::string& injection, const std::string& opens = "") {
  const pid_t pid = fork();
  if (pid == 0) {
    const int input = open(answers.c_str(), O_RDONLY);
    const int nothing = open("/dev/null", O_WRONLY);
    if (input < 0 || nothing < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(input, 0);
    dup2(nothing, 1);
    dup2(nothing, 2);
    // The leak checker of a sanitizer build does not run under a tracer.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<std::string> words = {"strace", "-f", "-o", opens.empty() ? "/dev/null" : opens};
    if (!opens.empty()) {
      words.push_back("-e");
      words.push_back("trace=openat");
    } else if (!injection.empty()) {
      std::istringstream each(injection);
      for (std::string one; each >> one;) {
        words.push_back("-e");
        words.push_back("inject=" + one);
      }
    } else {
      words.push_back("-e");
      words.push_back("trace=none");
    }
    words.push_back(MERO_BINARY);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp("strace", argv.data());
    _exit(127);
  }
  return pid;
}

// The same, waited for: its wait status.
int run_under_strace(const std::string& folder, const std::string& answers,
                     const std::string& injection) {
  const pid_t pid = start_under_strace(folder, answers, injection);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The hidden new files a save left in `directory`: each must be readable by
// its user alone, or hold the whole result (it had its bits, then the kill).
void expect_hidden_files_private(const TempDir& directory, const std::string& whole) {
  for (const std::string& name : folder_entries(directory.path())) {
    if (!name.starts_with(".")) continue;
    struct stat status {};
    ASSERT_EQ(lstat(directory.file(name).c_str(), &status), 0);
    EXPECT_TRUE((status.st_mode & 077) == 0 || directory.read(name) == whole)
        << name << " mode " << std::oct << (status.st_mode & 07777);
  }
}

// The result of kSaveAnswers over kOldFile, saved untraced; empty when
// strace cannot run the program here.
std::string whole_result(const std::string& answers) {
  TempDir clean;
  clean.write("in.txt", source_text());
  clean.write("out.txt", kOldFile);
  const int untouched = run_under_strace(clean.path(), answers, "");
  if (!WIFEXITED(untouched) || WEXITSTATUS(untouched) != 0) return "";
  return clean.read("out.txt");
}

// The saves that strace watches: kSaveAnswers over kOldFile, whose whole
// result is first saved untraced.
class SaveCrash : public testing::Test {
 protected:
  void SetUp() override {
    answers_.write("answers", kSaveAnswers);
    whole = whole_result(answers_file());
    if (whole.empty()) GTEST_SKIP() << "strace cannot run the program here";
  }
  std::string answers_file() const { return answers_.file("answers"); }

  std::string whole;

 private:
  TempDir answers_;
};

// A kill at each write of a save over an existing file, at the new file's
// bits, its sync and its rename: afterwards the file holds its old bytes or
// the whole result, never a part, and a new file left behind is private.
TEST_F(SaveCrash, AKillAtAnyStepLeavesTheOldFileOrTheWholeResult) {
  ASSERT_EQ(whole.size(), 1502u);

  int kills = 0;
  for (const char* call : {"write", "fchmod", "fsync", "renameat"}) {
    for (int nth = 1; nth < 200; ++nth) {
      SCOPED_TRACE(testing::Message() << call << " " << nth);
      TempDir directory;
      directory.write("in.txt", source_text());
      directory.write("out.txt", kOldFile);
      ASSERT_EQ(chmod(directory.file("out.txt").c_str(), 0644), 0);
      const int status = run_under_strace(
          directory.path(), answers_file(),
          std::string(call) + ":signal=KILL:when=" + std::to_string(nth));
      const std::string saved = directory.read("out.txt");
      EXPECT_TRUE(saved == kOldFile || saved == whole) << saved.size() << " bytes";
      expect_hidden_files_private(directory, whole);
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(saved, whole);
        break;
      }
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      ++kills;
    }
  }
  // The transcript's writes, the three blocks, the bits, the two syncs and
  // the rename.
  EXPECT_GE(kills, 7);
}

// A file with a second name is written in place: a kill before its first
// block leaves it as it was, and after that it holds whole blocks of the
// result over the old bytes, never a block in part.
TEST_F(SaveCrash, AKillDuringAWriteInPlaceLeavesWholeBlocks) {
  const auto blocks_over_old = [&](const std::string& saved) {
    for (std::size_t written = 0; written <= whole.size(); written += 512) {
      const std::string old_tail = kOldFile.substr(std::min(written, kOldFile.size()));
      if (saved == whole.substr(0, written) + old_tail) return true;
    }
    return saved == whole;
  };
  int kills = 0;
  for (const char* call : {"fallocate", "write", "ftruncate"}) {
    for (int nth = 1; nth < 200; ++nth) {
      SCOPED_TRACE(testing::Message() << call << " " << nth);
      TempDir directory;
      directory.write("in.txt", source_text());
      directory.write("out.txt", kOldFile);
      ASSERT_EQ(link(directory.file("out.txt").c_str(), directory.file("other").c_str()), 0);
      const int status = run_under_strace(
          directory.path(), answers_file(),
          std::string(call) + ":signal=KILL:when=" + std::to_string(nth));
      const std::string saved = directory.read("out.txt");
      if (std::string_view(call) == "fallocate" && !WIFEXITED(status)) {
        EXPECT_EQ(saved, kOldFile);
      }
      EXPECT_TRUE(blocks_over_old(saved)) << saved.size() << " bytes";
      EXPECT_EQ(directory.read("other"), saved);
      EXPECT_EQ(folder_entries(directory.path()),
                (std::vector<std::string>{"in.txt", "other", "out.txt"}));
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(saved, whole);
        break;
      }
      ++kills;
    }
  }
  EXPECT_GE(kills, 5);
}

// A terminating signal that the program handles, at each write of either
// kind of save: the save is done or undone, nothing is left beside the file,
// and the run ends with the signal's status. A fault's signal takes the new
// file away before the program dies by it.
TEST_F(SaveCrash, ASignalDuringASaveLetsItFinishOrUndo) {
  // The sanitizer's runtime writes to a pipe of its own before the program
  // takes its signals, so the counted writes are no longer the program's.
  if (kSanitized) GTEST_SKIP() << "a sanitizer build makes writes of its own";
  const struct {
    const char* signal;
    int status;  // the exit code, or else the signal it dies by
    bool dies;
  } signals[] = {{"TERM", 128 + SIGTERM, false},
                 {"HUP", 128 + SIGHUP, false},
                 {"USR1", 128 + SIGUSR1, false},
                 {"SEGV", SIGSEGV, true}};
  for (const auto& signal : signals) {
    for (const bool in_place : {false, true}) {
      bool finished_then_ended = false;  // a whole save, then the signal's status
      for (int nth = 1; nth < 200; ++nth) {
        SCOPED_TRACE(testing::Message() << signal.signal << (in_place ? " in place " : " ")
                                        << nth);
        TempDir directory;
        directory.write("in.txt", source_text());
        directory.write("out.txt", kOldFile);
        std::vector<std::string> entries = {"in.txt", "out.txt"};
        if (in_place) {
          ASSERT_EQ(link(directory.file("out.txt").c_str(), directory.file("other").c_str()), 0);
          entries = {"in.txt", "other", "out.txt"};
        }
        const int status = run_under_strace(
            directory.path(), answers_file(),
            std::string("write:signal=") + signal.signal + ":when=" + std::to_string(nth));
        const std::string saved = directory.read("out.txt");
        EXPECT_EQ(folder_entries(directory.path()), entries);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
          EXPECT_EQ(saved, whole);
          break;
        }
        if (!signal.dies) {
          EXPECT_TRUE(saved == kOldFile || saved == whole) << saved.size() << " bytes";
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == signal.status) << status;
          finished_then_ended = finished_then_ended || saved == whole;
        } else {
          EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal.status) << status;
        }
      }
      EXPECT_TRUE(signal.dies || finished_then_ended) << signal.signal;
    }
  }
}

// The folder swapped for another of the same name while the save writes
// into it: the save goes on in the folder it found, and the new folder of
// that name is left empty, whenever the swap comes.
TEST_F(SaveCrash, AFolderSwappedDuringTheSaveKeepsIt) {
  TempDir top;
  const std::string folder = top.file("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  top.write("folder/in.txt", source_text());
  top.write("folder/out.txt", kOldFile);
  const int changes = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(changes, 0);
  ASSERT_GE(inotify_add_watch(changes, folder.c_str(), IN_CREATE), 0);
  const pid_t pid =
      start_under_strace(folder, answers_file(), "write:delay_enter=20000");
  char event[sizeof(inotify_event) + NAME_MAX + 1];
  ASSERT_GT(read(changes, event, sizeof event), 0);  // the new file is made
  close(changes);
  ASSERT_EQ(rename(folder.c_str(), top.file("moved").c_str()), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(top.read("moved/out.txt"), whole);
  EXPECT_EQ(folder_entries(top.file("moved")), (std::vector<std::string>{"in.txt", "out.txt"}));
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{});
}

// A new file that the folder refuses (a read-only file system) is not asked
// for again under other names: one try, its refusal reported.
TEST_F(SaveCrash, ARefusedNewFileIsTriedOnce) {
  TempDir directory;
  const std::string disk = directory.file("disk");
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_RDONLY, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  }
  directory.write("answers", "1\nn\nhello\nsecret\n1\ny\nnew.txt\n");
  const pid_t pid =
      start_under_strace(disk, directory.file("answers"), "", directory.file("opens"));
  int status = 0;
  waitpid(pid, &status, 0);
  umount2(disk.c_str(), MNT_DETACH);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) GTEST_SKIP() << "no strace here";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::istringstream opens(directory.read("opens"));
  int creates = 0;
  for (std::string line; std::getline(opens, line);) {
    if (line.find("O_EXCL") != std::string::npos) ++creates;
  }
  EXPECT_EQ(creates, 1) << directory.read("opens");
}

// Watched while its writes and syncs are slowed down: every time the folder
// changes, each hidden new file is readable by its user alone, or already
// holds the whole result with the old file's bits.
TEST_F(SaveCrash, TheNewFileIsPrivateWhileItIsWritten) {
  TempDir directory;
  directory.write("in.txt", source_text());
  directory.write("out.txt", kOldFile);
  ASSERT_EQ(chmod(directory.file("out.txt").c_str(), 0644), 0);
  const int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(changes, 0);
  ASSERT_GE(inotify_add_watch(changes, directory.path().c_str(),
                              IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM),
            0);
  const pid_t pid = start_under_strace(
      directory.path(), answers_file(),
      "write:delay_enter=20000 fsync:delay_enter=200000");
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  ASSERT_GE(ended, 0);
  int looks = 0;
  for (;;) {
    pollfd ready[] = {{changes, POLLIN, 0}, {ended, POLLIN, 0}};
    ASSERT_GE(poll(ready, 2, -1), 0);
    char events[4096];
    while (read(changes, events, sizeof events) > 0) {
    }
    for (const std::string& name : folder_entries(directory.path())) {
      if (!name.starts_with(".")) continue;
      struct stat status {};
      if (lstat(directory.file(name).c_str(), &status) != 0) continue;  // renamed meanwhile
      ++looks;
      EXPECT_TRUE((status.st_mode & 077) == 0 || directory.read(name) == whole)
          << name << " mode " << std::oct << (status.st_mode & 07777);
    }
    if (ready[1].revents != 0) break;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(ended);
  close(changes);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(directory.read("out.txt"), whole);
  // How many times the new file was looked at depends on the machine's load;
  // none at all only makes this test say nothing.
  RecordProperty("looks", looks);
}

}  // namespace
}  // namespace mero

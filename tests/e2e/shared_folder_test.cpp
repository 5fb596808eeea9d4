// Saves into a real shared folder (sticky and writable by all, as /tmp), by
// root and by an ordinary user, where a third user has planted an entry
// under the name typed, or under a folder's name in it: nothing the save
// writes reaches that user, and the planted entry, the folder and what a
// link leads to stay as they were.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/folder_entries.h"
#include "support/report_location.h"
#include "support/run_program.h"

namespace mero {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kPlanter = 4242;  // a user of no account, who owns what is planted

// An entry as lstat sees it, with its bytes or where it leads.
struct EntryState {
  mode_t mode = 0;
  uid_t owner = 0;
  dev_t device = 0;
  std::string bytes;

  friend bool operator==(const EntryState&, const EntryState&) = default;
};

std::optional<EntryState> state_of(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  EntryState state{status.st_mode, status.st_uid, status.st_rdev, ""};
  if (S_ISLNK(status.st_mode)) {
    state.bytes = std::filesystem::read_symlink(path).string();
  } else if (S_ISREG(status.st_mode)) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    char block[4096];
    ssize_t got = 0;
    while (fd >= 0 && (got = read(fd, block, sizeof block)) > 0) state.bytes.append(block, got);
    if (fd >= 0) close(fd);
  }
  return state;
}

struct Planting {
  const char* what;
  const char* typed;  // the name saved to
  // Plants the entry `name` of the shared folder; `victim` is a folder of
  // root's elsewhere with the file victim.txt in it.
  std::function<void(const std::string& shared, const std::string& victim)> plant;
  const char* planted;  // the entry planted
  const char* message;  // the failure, or nullptr for a save that is done
};

// Open to all (whatever the umask), and the planter's.
void plant_as_planter(const std::string& path) {
  struct stat status {};
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  if (!S_ISLNK(status.st_mode)) {
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  }
  ASSERT_EQ(lchown(path.c_str(), kPlanter, kPlanter), 0) << path << ": " << std::strerror(errno);
}

const Planting kPlantings[] = {
    {"a FIFO", "plain.txt",
     [](const std::string& shared, const std::string&) {
       ASSERT_EQ(mkfifo((shared + "/plain.txt").c_str(), 0666), 0);
       plant_as_planter(shared + "/plain.txt");
     },
     "plain.txt", "Path/File access error"},
    {"an empty file open to all", "plain.txt",
     [](const std::string& shared, const std::string&) {
       const int fd = open((shared + "/plain.txt").c_str(), O_CREAT | O_WRONLY, 0666);
       ASSERT_GE(fd, 0);
       close(fd);
       ASSERT_EQ(chmod((shared + "/plain.txt").c_str(), 0666), 0);
       plant_as_planter(shared + "/plain.txt");
     },
     "plain.txt", "Path/File access error"},
    {"a link to a file", "plain.txt",
     [](const std::string& shared, const std::string& victim) {
       ASSERT_EQ(symlink((victim + "/victim.txt").c_str(), (shared + "/plain.txt").c_str()), 0);
       plant_as_planter(shared + "/plain.txt");
     },
     "plain.txt", "Path/File access error"},
    {"a dangling link", "plain.txt",
     [](const std::string& shared, const std::string& victim) {
       ASSERT_EQ(symlink((victim + "/made.txt").c_str(), (shared + "/plain.txt").c_str()), 0);
       plant_as_planter(shared + "/plain.txt");
     },
     "plain.txt", "Path/File access error"},
    {"a link loop", "plain.txt",
     [](const std::string& shared, const std::string&) {
       ASSERT_EQ(symlink("plain.txt", (shared + "/plain.txt").c_str()), 0);
       plant_as_planter(shared + "/plain.txt");
     },
     "plain.txt", "Path/File access error"},
    {"a link to a folder", "d",
     [](const std::string& shared, const std::string& victim) {
       ASSERT_EQ(symlink(victim.c_str(), (shared + "/d").c_str()), 0);
       plant_as_planter(shared + "/d");
     },
     "d", "Path/File access error"},
    {"a link to a folder, as a folder", "d\\x.txt",
     [](const std::string& shared, const std::string& victim) {
       ASSERT_EQ(symlink(victim.c_str(), (shared + "/d").c_str()), 0);
       plant_as_planter(shared + "/d");
     },
     "d", "Path/File access error"},
    {"a dangling link, as a folder", "d\\x.txt",
     [](const std::string& shared, const std::string& victim) {
       ASSERT_EQ(symlink((victim + "/gone").c_str(), (shared + "/d").c_str()), 0);
       plant_as_planter(shared + "/d");
     },
     "d", "Path/File access error"},
    {"a link loop, as a folder", "d\\x.txt",
     [](const std::string& shared, const std::string&) {
       ASSERT_EQ(symlink("d", (shared + "/d").c_str()), 0);
       plant_as_planter(shared + "/d");
     },
     "d", "Path/File access error"},
    {"a FIFO, as a folder", "d\\x.txt",
     [](const std::string& shared, const std::string&) {
       ASSERT_EQ(mkfifo((shared + "/d").c_str(), 0666), 0);
       plant_as_planter(shared + "/d");
     },
     "d", "Path not found"},
    {"a file, as a folder", "d\\x.txt",
     [](const std::string& shared, const std::string&) {
       const int fd = open((shared + "/d").c_str(), O_CREAT | O_WRONLY, 0666);
       ASSERT_GE(fd, 0);
       close(fd);
       plant_as_planter(shared + "/d");
     },
     "d", "Path not found"},
    // A device is no trap of the kind: it takes the result as any device
    // does, here one like /dev/null made in the scratch folder.
    {"a device", "plain.txt",
     [](const std::string& shared, const std::string&) {
       ASSERT_EQ(mknod((shared + "/plain.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       plant_as_planter(shared + "/plain.txt");
     },
     "plain.txt", nullptr},
    {"a device, as a folder", "d\\x.txt",
     [](const std::string& shared, const std::string&) {
       ASSERT_EQ(mknod((shared + "/d").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       plant_as_planter(shared + "/d");
     },
     "d", "Path not found"},
};

class PlantedEntry : public testing::TestWithParam<uid_t> {};

TEST_P(PlantedEntry, TakesNothingOfTheSave) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can plant entries as another user";
  const uid_t user = GetParam();
  for (const Planting& planting : kPlantings) {
    SCOPED_TRACE(planting.what);
    TempDir top;
    ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
    const std::string shared = top.file("shared");
    const std::string victim = top.file("victim");
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(victim.c_str(), 0777), 0);
    ASSERT_EQ(chmod(victim.c_str(), 0777), 0);  // open to the user: only the rules stop it
    top.write("victim/victim.txt", "root's own\n");
    ASSERT_EQ(chmod(top.file("victim/victim.txt").c_str(), 0666), 0);
    planting.plant(shared, victim);
    const std::string planted = shared + "/" + planting.planted;
    const std::optional<EntryState> before = state_of(planted);
    const std::vector<std::string> shared_before = folder_entries(shared);
    const std::vector<std::string> victim_before = folder_entries(victim);
    // A reader waits on a FIFO, so that a write into it would go through.
    const int reader = before && S_ISFIFO(before->mode)
                           ? open(planted.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW)
                           : -1;

    RunOptions options;
    options.directory = &top;
    options.subdirectory = "shared";
    options.user = user;
    const RunResult run = run_program(
        "1\nn\nplaintext\nsecret\n1\ny\n" + std::string(planting.typed) + "\n", options);
    if (run.status == ExitStatus::exited(127)) {
      GTEST_SKIP() << "the scratch folder is out of another user's reach: " << run.errors;
    }
    if (planting.message) {
      EXPECT_EQ(run.status, ExitStatus::exited(1)) << visible(run.output) << run.errors;
      EXPECT_NE(report_location(run.output, planting.message), "") << visible(run.output);
    } else {
      EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output) << run.errors;
    }
    EXPECT_EQ(state_of(planted), before);
    EXPECT_EQ(folder_entries(shared), shared_before);
    EXPECT_EQ(folder_entries(victim), victim_before);
    EXPECT_EQ(top.read("victim/victim.txt"), "root's own\n");
    if (reader >= 0) {
      char byte = 0;
      const ssize_t got = read(reader, &byte, 1);
      EXPECT_LE(got, 0) << "the FIFO's reader got the result";
      close(reader);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsAUser, PlantedEntry, testing::Values(0u, kNobody),
                         [](const testing::TestParamInfo<uid_t>& info) {
                           return info.param == 0 ? std::string("Root") : std::string("User");
                         });

// A file that the user may write in a folder that the user may not: no new
// file can be made there, so the file itself is written in place.
TEST(SharedFolder, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
  TempDir top;
  ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
  const std::string folder = top.file("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  top.write("folder/out.txt", std::string(2000, 'o'));
  ASSERT_EQ(chown((folder + "/out.txt").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  struct stat old {};
  ASSERT_EQ(stat((folder + "/out.txt").c_str(), &old), 0);
  RunOptions options;
  options.directory = &top;
  options.subdirectory = "folder";
  options.user = kNobody;
  const RunResult run = run_program("1\nn\nhello\nsecret\n1\ny\nout.txt\n", options);
  if (run.status == ExitStatus::exited(127)) {
    GTEST_SKIP() << "the scratch folder is out of another user's reach: " << run.errors;
  }
  EXPECT_EQ(run.status, ExitStatus::exited(0)) << visible(run.output) << run.errors;
  EXPECT_EQ(top.read("folder/out.txt"), "11ge'\r\n");
  struct stat now {};
  ASSERT_EQ(stat((folder + "/out.txt").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, old.st_ino);  // the same file, not a new one
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"out.txt"});
  chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace mero

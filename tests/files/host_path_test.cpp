#include "files/host_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/file_session.h"
#include "files/path.h"
#include "os/posix_file_system.h"
#include "support/memory_file_system.h"
#include "support/run_program.h"

namespace mero::files {

void PrintTo(const HostPath& host, std::ostream* out) {
  static constexpr const char* kReaches[] = {"as typed", "as shaped", "by likeness", "new"};
  *out << host.path << " (" << kReaches[static_cast<int>(host.reach)] << ")";
}

namespace {

// The host path, or "!" and the failure number.
std::string host_path_or_failure(std::string_view typed, FileSystem& file_system,
                                 Mode mode = Mode::Read) {
  try {
    return host_path(typed, file_system, mode).path;
  } catch (const Failure& failure) {
    return "!" + std::to_string(failure.number);
  }
}

std::string refused(int failure) { return "!" + std::to_string(failure); }

TEST(HostPath, TypedNamesReachTheirHostPath) {
  MemoryFileSystem file_system;  // working directory /work
  file_system.add_file("/work/Notes.Txt", "");
  file_system.add_file("/work/both.txt", "");
  file_system.add_file("/work/BOTH.TXT", "");
  file_system.add_file("/work/Twin", "");
  file_system.add_file("/work/tWin", "");
  file_system.add_file("/work/Sub Dir/Deep/X", "");
  file_system.add_file("/work/plain", "");
  file_system.add_file("/work/lpt1", "");
  const struct {
    const char* typed;
    std::string host;
  } cases[] = {
      {"notes.txt", "/work/Notes.Txt"},
      {"both.txt", "/work/both.txt"},  // the name as typed first
      {"Both.txt", "/work/BOTH.TXT"},  // else as typed but for case, the first in byte order
      {"twin", "/work/Twin"},
      {"sub dir\\deep/x", "/work/Sub Dir/Deep/X"},
      {"new.txt", "/work/new.txt"},    // no match: lower case
      {"longfilename", "/work/longfile.nam"},
      {"x.text", "/work/x.tex"},
      {"nodir\\sub\\f", "/work/nodir/sub/f"},
      {"plain.", "/work/plain"},       // no extension
      {"sub dir\\", "/work/Sub Dir/"},
      {"a\\\\x", "/work/a/x"},
      {"..\\up.txt", "/up.txt"},
      {"c:\\WORK\\notes.txt", "/work/Notes.Txt"},
      {"C:", "/work/"},
      {"c:/", "/"},
      {"\\", "/"},
      {" x ", "/work/ x "},
      {"lpt1", "/work/lpt1"},  // a device word without its colon is a file name
      {"", refused(failure::kBadFileNameOrNumber)},
      {"lpt1:", refused(failure::kDeviceUnavailable)},
      {"SCRN:out", refused(failure::kDeviceUnavailable)},
      {"kybd:", refused(failure::kDeviceUnavailable)},
      {"Cons:x.txt", refused(failure::kDeviceUnavailable)},
      {"com1:", refused(failure::kDeviceUnavailable)},
      {"COM2:;;", refused(failure::kDeviceUnavailable)},
      {"lpt2:", refused(failure::kDeviceUnavailable)},
      {"LpT3:", refused(failure::kDeviceUnavailable)},
      {"pipe:", refused(failure::kDeviceUnavailable)},
      {"lpt4:", refused(failure::kBadFileName)},
      {"a:x.txt", refused(failure::kDeviceUnavailable)},  // no drive A:
      {"d:x", refused(failure::kDeviceUnavailable)},
      {"a:\\x.txt", refused(failure::kPathNotFound)},
      {"a*.txt", refused(failure::kBadFileName)},
      {"a;b", refused(failure::kBadFileName)},
      {"x.y.z", refused(failure::kBadFileName)},
      {"longfilename.txt", refused(failure::kBadFileName)},
      {"..\\..\\x", refused(failure::kBadFileName)},  // above the root
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_path_or_failure(c.typed, file_system), c.host) << "[" << c.typed << "]";
  }
  EXPECT_EQ(file_system.open_handles(), 0u);
}

// The real host's directories: unsorted listings, symbolic links, names
// that no typed name can be.
class ScratchTree : public ::testing::Test {
 protected:
  // A host whose working directory is the scratch directory.
  class ScratchFileSystem : public os::PosixFileSystem {
   public:
    explicit ScratchFileSystem(std::string directory) : directory_(std::move(directory)) {}
    std::optional<std::string> working_directory() override { return directory_; }

   private:
    std::string directory_;
  };

  void folder(const std::string& name) {
    ASSERT_EQ(::mkdir(tree.file(name).c_str(), 0755), 0) << name;
  }
  void file(const std::string& name) { tree.write(name, ""); }

  TempDir tree;
  ScratchFileSystem file_system{tree.path()};
};

TEST_F(ScratchTree, EachComponentReachesTheFirstEntryThatItsRulesFind) {
  for (const char* name : {"Documents", "DOCUMENTS", "documents.old", "shape", "own", "new",
                           "v1.", "v1", "dots", "dots/v2.", "a\\b"}) {
    folder(name);
  }
  for (const char* name : {"notes.markdown", "Twin", "tWin", ".hidden", "a b", "x;y",
                           "shape/LONGFILENAMX", "shape/longfile.nam", "own/NOTES.MAR.OLD",
                           "own/notes.marzipan", "own/NOTES.MARS", "own/notes;mar",
                           "with space.txt", "a.b.c", "what?.txt", "secret-message.txt"}) {
    file(name);
  }
  ASSERT_EQ(::mkdir(tree.file("Documents/my notes").c_str(), 0755), 0);
  file("Documents/my notes/secret-message.txt");
  ASSERT_EQ(::symlink("Documents", tree.file("link").c_str()), 0);
  const struct {
    const char* typed;
    std::string host;  // below the scratch directory
  } cases[] = {
      // (1) The name as typed: exactly, else but for case, the first in byte order.
      {"Documents/n.txt", "Documents/n.txt"},
      {"DOCUMENTS\\n.txt", "DOCUMENTS/n.txt"},
      {"documents\\n.txt", "DOCUMENTS/n.txt"},
      {"notes.markdown", "notes.markdown"},
      {"Notes.Markdown", "notes.markdown"},
      {"twin", "Twin"},
      {"v1.\\x", "v1./x"},
      {"V1.\\x", "v1./x"},
      {"v1\\x", "v1/x"},
      {"a b", "a b"},
      {"A B", "a b"},
      {"link\\n.txt", "link/n.txt"},  // a link to a folder is walked into
      {"LINK\\..\\notes.markdown", "notes.markdown"},  // ".." goes back by name
      // (1) also where the shaping would change the name or refuse it.
      {"secret-message.txt", "secret-message.txt"},
      {"Secret-Message.TXT", "secret-message.txt"},
      {"with space.txt", "with space.txt"},
      {"a.b.c", "a.b.c"},
      {"A.B.C", "a.b.c"},
      {".hidden", ".hidden"},
      {"x;y", "x;y"},
      {"what?.txt", "what?.txt"},
      {"documents.old\\x", "documents.old/x"},
      {"own\\notes.mar.old", "own/NOTES.MAR.OLD"},
      {"Documents/my notes/secret-message.txt", "Documents/my notes/secret-message.txt"},
      {"Documents\\MY NOTES\\Secret-Message.txt", "Documents/my notes/secret-message.txt"},
      {"Documents/my notes/../my notes/./secret-message.txt",
       "Documents/my notes/secret-message.txt"},
      // (2) The shaped name, before any entry that only shapes to it.
      {"shape\\longfilenamq", "shape/longfile.nam"},
      {"shape\\longfilenamx", "shape/LONGFILENAMX"},
      // (3) An entry whose own name has the shape, the first in byte order;
      // entries the shaping refuses never match.
      {"document.s\\n.txt", "DOCUMENTS/n.txt"},
      {"notes.mar", "notes.markdown"},
      {"own\\notes.mar", "own/NOTES.MARS"},
      {"dots\\v2\\x", "dots/v2./x"},
      // (4) Nothing matches: the shaped name in lower case.
      {"x.text", "x.tex"},
      {"new\\LongFileName", "new/longfile.nam"},
      {"hidden", "hidden"},
      {"x", "x"},
      {"a\\b", "a/b"},
      {"own\\notes", "own/notes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_path_or_failure(c.typed, file_system), tree.file(c.host)) << c.typed;
  }
  // A name the shaping refuses reaches only an entry of that very name.
  for (const char* typed : {".hidden.txt", "x;z", "a.b.d", "what?.doc", "own\\notes.mar.new",
                            "Documents/my.notes.txt/x", "own\\notes;mar\\x\\..\\y;"}) {
    EXPECT_EQ(host_path_or_failure(typed, file_system), refused(failure::kBadFileName)) << typed;
  }
}

TEST(HostPath, RelativeNamesStartInTheWorkingDirectory) {
  const struct {
    std::optional<std::string> working_directory;
    const char* typed;
    std::string host;
    const char* also = nullptr;  // another directory that exists
  } cases[] = {
      {"/home/Ann/work dir", "x", "/home/Ann/work dir/x"},
      {"/home/Ann/work dir", "..\\y", "/home/Ann/y"},
      {"/", "x", "/x"},
      {"/", "..\\x", refused(failure::kBadFileName)},
      // Removed while the program ran: only absolute names are left.
      {std::nullopt, "x", refused(failure::kDeviceUnavailable)},
      {std::nullopt, "\\x", "/x"},
      // The working directory is where it is, whatever its name: a trailing
      // dot or a backslash in it never leads to a directory next to it.
      {"/tmp/v1.", "x.txt", "/tmp/v1./x.txt", "/tmp/v1"},
      {"/tmp/a\\b", "x.txt", "/tmp/a\\b/x.txt", "/tmp/a/b"},
      {"/tmp/a\\b", "..\\y", "/tmp/y", "/tmp/a"},
      {"/tmp/v1./sub", "..\\y", "/tmp/v1./y", "/tmp/v1"},
      {"//tmp//x/", "..\\y", "/tmp/y"},
      {"/tmp/Work", "x", "/tmp/Work/x", "/tmp/WORK"},
  };
  for (const auto& c : cases) {
    MemoryFileSystem file_system;
    if (c.also) file_system.add_directory(c.also);
    if (c.working_directory) file_system.add_directory(*c.working_directory);
    file_system.set_working_directory(c.working_directory);
    EXPECT_EQ(host_path_or_failure(c.typed, file_system), c.host)
        << c.working_directory.value_or("(none)") << " [" << c.typed << "]";
  }
}

// However deep the working directory, a relative name is counted from "C:\"
// alone: the 129 characters are the name's own. An absolute name is counted
// whole.
TEST(HostPath, DeepWorkingDirectories) {
  std::string longest;  // 129 characters below "C:\"
  for (int i = 0; i < 13; ++i) longest += "abcdefgh\\";
  longest += "abcdef.tx";
  const std::string longest_host = "/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/"
                                   "abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/abcdefgh/"
                                   "abcdefgh/abcdef.tx";
  std::string many_folders;  // 300 characters, all of them counted
  for (int i = 0; i < 100; ++i) many_folders += "ab\\";
  for (const std::size_t length : {100, 120, 200, 4000, 4096}) {
    // Folders of 50 characters: "\DDDD...D" shapes to 13 characters.
    std::string directory;
    std::string typed_whole = "C:";
    std::size_t folders = 0;
    while (directory.size() < length) {
      const std::size_t size = std::min<std::size_t>(50, length - directory.size() - 1);
      directory += "/" + std::string(size, static_cast<char>('a' + folders % 26));
      typed_whole += "\\" + directory.substr(directory.rfind('/') + 1);
      ++folders;
    }
    ASSERT_EQ(directory.size(), length);
    const std::string parent = directory.substr(0, directory.rfind('/'));
    std::string climb;
    for (std::size_t i = 0; i < folders; ++i) climb += "..\\";
    // "C:", then each folder as it is named, since it exists, then "\X.TXT".
    const bool whole_fits = 2 + length + 6 <= kMaxPathLength;
    MemoryFileSystem file_system;
    file_system.add_directory(directory);
    file_system.set_working_directory(directory);
    const struct {
      std::string typed;
      std::string host;
    } cases[] = {
        {"x.txt", directory + "/x.txt"},
        {"..\\x.txt", parent + "/x.txt"},
        {climb + "x.txt", "/x.txt"},  // ".." takes folders, not room
        {climb + "..\\x.txt", refused(failure::kBadFileName)},
        {longest, directory + longest_host},
        {longest + "t", refused(failure::kBadFileName)},
        {std::string(300, 'n'), directory + "/nnnnnnnn.nnn"},
        {many_folders, refused(failure::kBadFileName)},
        {typed_whole + "\\x.txt", whole_fits ? directory + "/x.txt" : refused(failure::kBadFileName)},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(host_path_or_failure(c.typed, file_system), c.host)
          << length << "-character working directory, [" << c.typed.substr(0, 60) << "]";
    }
  }
}


// A name that reaches its entry as typed counts toward the limit as long as
// it is; any other component counts in its shape.
TEST(HostPath, LongExistingNamesCountAsTheyAre) {
  const std::string fits(126, 'n');  // "C:\" and 126: 129 characters
  const std::string too_long(127, 'o');
  MemoryFileSystem file_system;
  file_system.add_file("/work/" + fits, "");
  file_system.add_file("/work/" + too_long, "");
  const std::string folder(60, 'f');
  const std::string in_folder(65, 'g');  // "C:\", 60, "\" and 65: 129 characters
  file_system.add_file("/work/" + folder + "/" + in_folder, "");
  file_system.add_file("/work/" + folder + "/" + in_folder + "g", "");
  const struct {
    std::string typed;
    std::string host;
  } cases[] = {
      {fits, "/work/" + fits},
      {too_long, refused(failure::kBadFileName)},
      {std::string(127, 'p'), "/work/pppppppp.ppp"},  // no such file: its shape counts
      {"oooooooo.ooo", "/work/" + too_long},          // by its likeness: as typed
      {folder + "\\" + in_folder, "/work/" + folder + "/" + in_folder},
      {std::string(60, 'F') + "/" + in_folder, "/work/" + folder + "/" + in_folder},
      {folder + "\\" + in_folder + "g", refused(failure::kBadFileName)},
      {folder + "\\gggggggg.ggg", "/work/" + folder + "/" + in_folder},
      // What grew too long has failed, whatever ".." takes back after.
      {too_long + "\\..\\x", refused(failure::kBadFileName)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_path_or_failure(c.typed, file_system), c.host) << c.typed.size() << " typed";
  }
}

// Each rule finds the file to read; a save writes the file that rules (1)
// and (2) find, else a new one, never a file found only by its likeness.
TEST(HostPath, ASaveWritesOnlyAFileNamedAsTypedOrAsShaped) {
  MemoryFileSystem file_system;
  for (const char* name : {"/work/index.html", "/work/diary.txt~", "/work/longfile.nam",
                           "/work/plain", "/work/Documents/report.text", "/work/both/index.htm",
                           "/work/both/index.html", "/work/secret-message.txt"}) {
    file_system.add_file(name, "");
  }
  const struct {
    const char* typed;
    HostPath read;
    HostPath saved;
  } cases[] = {
      {"index.htm", {"/work/index.html", Reach::Likeness}, {"/work/index.htm", Reach::New}},
      {"INDEX.HTM", {"/work/index.html", Reach::Likeness}, {"/work/index.htm", Reach::New}},
      {"diary.txt", {"/work/diary.txt~", Reach::Likeness}, {"/work/diary.txt", Reach::New}},
      {"index.html", {"/work/index.html", Reach::Typed}, {"/work/index.html", Reach::Typed}},
      {"Index.HTML", {"/work/index.html", Reach::Typed}, {"/work/index.html", Reach::Typed}},
      {"longfilename", {"/work/longfile.nam", Reach::Shaped}, {"/work/longfile.nam", Reach::Shaped}},
      {"plain.", {"/work/plain", Reach::Shaped}, {"/work/plain", Reach::Shaped}},
      {"secret-message.txt",
       {"/work/secret-message.txt", Reach::Typed},
       {"/work/secret-message.txt", Reach::Typed}},
      // A name the shaping refuses is like no other.
      {"secret-m.txt", {"/work/secret-m.txt", Reach::New}, {"/work/secret-m.txt", Reach::New}},
      // Folders are reached by their likeness in a save too.
      {"document.s\\report.tex",
       {"/work/Documents/report.text", Reach::Likeness},
       {"/work/Documents/report.tex", Reach::New}},
      {"both\\index.htm", {"/work/both/index.htm", Reach::Typed}, {"/work/both/index.htm", Reach::Typed}},
      {"new.txt", {"/work/new.txt", Reach::New}, {"/work/new.txt", Reach::New}},
      {"document.s\\", {"/work/Documents/", Reach::Likeness}, {"/work/Documents/", Reach::Likeness}},
      {"C:", {"/work/", Reach::Typed}, {"/work/", Reach::Typed}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_path(c.typed, file_system, Mode::Read), c.read) << "read [" << c.typed << "]";
    EXPECT_EQ(host_path(c.typed, file_system, Mode::Write), c.saved) << "save [" << c.typed << "]";
  }
}

// The root's own entries are matched like any folder's, and ".." from a
// folder below it comes back to it.
TEST(HostPath, NamesAtTheRoot) {
  MemoryFileSystem file_system;
  file_system.add_file("/Notes.Txt", "");
  file_system.add_file("/notes.markdown", "");
  file_system.add_directory("/Sub");
  const struct {
    const char* working_directory;
    const char* typed;
    HostPath host;
  } cases[] = {
      {"/work", "\\notes.txt", {"/Notes.Txt", Reach::Typed}},
      {"/work", "c:/NOTES.TXT", {"/Notes.Txt", Reach::Typed}},
      {"/work", "\\notes.mar", {"/notes.markdown", Reach::Likeness}},
      {"/work", "\\sub\\..\\notes.txt", {"/Notes.Txt", Reach::Typed}},
      {"/work", "..\\notes.txt", {"/Notes.Txt", Reach::Typed}},
      {"/work", "\\sub\\", {"/Sub/", Reach::Typed}},
      {"/", "notes.txt", {"/Notes.Txt", Reach::Typed}},
      {"/Sub", "..\\notes.mar", {"/notes.markdown", Reach::Likeness}},
  };
  for (const auto& c : cases) {
    file_system.add_directory(c.working_directory);
    file_system.set_working_directory(c.working_directory);
    EXPECT_EQ(host_path(c.typed, file_system, Mode::Read), c.host)
        << c.working_directory << " [" << c.typed << "]";
  }
}

// On the host, the root is the folder of a name directly below it: a file
// missing there is not found, its folder is there.
TEST(HostPath, AFileMissingAtTheRootIsNotFound) {
  const char* typed = "\\mero-abs.ent";
  ASSERT_FALSE(std::filesystem::exists("/mero-abs.ent"));
  BasicFileSession<os::PosixFileSystem> session(typed);
  EXPECT_EQ(session.decode(), failure_outcome(failure::kFileNotFound));
}

// A folder that may be searched but not listed (mode 0711, as many home
// folders are): an exact name, as typed or as shaped, still reaches its entry.
TEST(HostPath, AFolderThatCannotBeListed) {
  class UnlistedFolder : public MemoryFileSystem {
   public:
    std::vector<std::string> list_directory(const std::string& path) override {
      if (path.starts_with("/work/locked")) return {};
      return MemoryFileSystem::list_directory(path);
    }
  } file_system;
  file_system.add_file("/work/locked/LONGFILE.NAM", "");
  file_system.add_file("/work/locked/my notes/secret-message.txt", "");
  file_system.add_file("/work/locked/Notes.Txt", "");
  const struct {
    const char* typed;
    HostPath host;
  } cases[] = {
      {"locked\\longfilename", {"/work/locked/LONGFILE.NAM", Reach::Shaped}},
      {"locked\\LONGFILE.NAM", {"/work/locked/LONGFILE.NAM", Reach::Typed}},
      {"locked/my notes/secret-message.txt",
       {"/work/locked/my notes/secret-message.txt", Reach::Typed}},
      {"locked\\Notes.Txt", {"/work/locked/Notes.Txt", Reach::Typed}},
      // A match but for case needs the listing.
      {"locked\\notes.txt", {"/work/locked/notes.txt", Reach::New}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_path(c.typed, file_system, Mode::Write), c.host) << c.typed;
  }
}

// A host name never holds a NUL: a typed one does not reach the entry named
// by the bytes before it.
TEST_F(ScratchTree, ANulNamesNoEntry) {
  file("ab");
  EXPECT_EQ(host_path_or_failure(std::string("ab\0c", 4), file_system),
            refused(failure::kBadFileName));
}

}  // namespace
}  // namespace mero::files

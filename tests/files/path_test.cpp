#include "files/path.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "failure/failure.h"
#include "failure/failure_numbers.h"

namespace mero::files {
namespace {

// C: is current with \WORK as its directory, D: stands at its root, and no
// other drive exists. Its folders hold the entries in `existing` (host paths
// below the drive: "/WORK/a.b.c"), each reached as typed; every other
// component names a new entry of its shape.
class FakeDrives : public Drives {
 public:
  char current_drive() override { return 'C'; }
  std::optional<std::vector<std::string>> current_directory(char drive) override {
    const auto found = directories.find(drive);
    if (found == directories.end()) return std::nullopt;
    return found->second;
  }
  std::optional<Reached> reach(char, const std::vector<std::string>& folders,
                               std::string_view typed,
                               const std::optional<std::string>& shaped) override {
    std::string path;
    for (const std::string& folder : folders) path += "/" + folder;
    path += "/" + std::string(typed);
    if (existing.contains(path)) return Reached{std::string(typed), Reach::Typed};
    if (!shaped) return std::nullopt;
    return Reached{*shaped, Reach::New};
  }
  std::map<char, std::vector<std::string>> directories = {{'C', {"WORK"}}, {'D', {}}};
  std::set<std::string> existing;
};

// The built path in drive-letter form ("C:\WORK\NOTES.TXT"), or "!" and the
// failure number.
std::string shaped(std::string_view name, FakeDrives drives = {}) {
  try {
    const BuiltPath path = build_path(name, drives);
    std::string parts;
    for (const std::string& folder : path.directory) parts += "\\" + folder;
    for (const PathComponent& component : path.components) {
      parts += "\\" + (component.reached.reach == Reach::Typed ? component.typed
                                                               : *component.shaped);
    }
    if (parts.empty() || path.ends_in_separator) parts += "\\";
    return path.drive + (":" + parts);
  } catch (const Failure& failure) {
    return "!" + std::to_string(failure.number);
  }
}

const std::string kBadName = "!" + std::to_string(failure::kBadFileName);
const std::string kNoDevice = "!" + std::to_string(failure::kDeviceUnavailable);

TEST(BuildPath, DrivesAndDirectories) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"notes.txt", "C:\\WORK\\NOTES.TXT"},
      {"a:/x.txt", "A:\\X.TXT"},
      {"..\\in.txt", "C:\\IN.TXT"},
      {"c:notes", "C:\\WORK\\NOTES"},
      {"C:\\notes", "C:\\NOTES"},
      {"/x", "C:\\X"},
      {"d:x", "D:\\X"},
      {"d:", "D:\\"},
      {"", "C:\\WORK\\"},
      {"sub/deeper\\f", "C:\\WORK\\SUB\\DEEPER\\F"},
      {".\\x", "C:\\WORK\\X"},
      {"a\\.\\b", "C:\\WORK\\A\\B"},
      {"a\\..\\b", "C:\\WORK\\B"},
      {"a\\b\\..\\..\\..\\c", "C:\\C"},
      {"sub\\", "C:\\WORK\\SUB\\"},
      {"a\\\\b", "C:\\WORK\\A\\B"},
      {"a:x.txt", kNoDevice},   // a relative name needs the drive's directory
      {"z:", kNoDevice},
      {"A:\\x.txt", "A:\\X.TXT"},  // an absolute one does not
      {"..\\..\\x", kBadName},  // above the root
      {"\\..", kBadName},
      {"d:..", kBadName},
  };
  for (const auto& c : cases) EXPECT_EQ(shaped(c.name), c.path) << c.name;
}

TEST(BuildPath, EightPlusThreeComponents) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"longfilename", "C:\\WORK\\LONGFILE.NAM"},
      {"longfilename.txt", kBadName},  // the ninth character began the extension
      {"x.text", "C:\\WORK\\X.TEX"},
      {"abcdefgh.txt", "C:\\WORK\\ABCDEFGH.TXT"},
      {"abcdefghi", "C:\\WORK\\ABCDEFGH.I"},
      {"abcdefghijklmno", "C:\\WORK\\ABCDEFGH.IJK"},
      {"x.y.z", kBadName},
      {"x.", "C:\\WORK\\X."},
      {".", "C:\\WORK\\"},
      {"...", kBadName},
      {".profile", kBadName},
      {"..x", kBadName},
      {"a b", "C:\\WORK\\A B"},
      {" x ", "C:\\WORK\\ X "},
      {"        y", "C:\\WORK\\        .Y"},  // blanks count toward the eight
      {"longdirname\\f", "C:\\WORK\\LONGDIRN.AME\\F"},
      {"\xE4\x81z", "C:\\WORK\\\xE4\x81Z"},  // bytes above 127 stay as they are
      {"~!@#$%^&", "C:\\WORK\\~!@#$%^&"},
  };
  for (const auto& c : cases) EXPECT_EQ(shaped(c.name), c.path) << c.name;
}

TEST(BuildPath, ForbiddenBytesAnywhere) {
  for (const char c : std::string("\"+,:;<=>[]|\x01\x1f\t", 14)) {
    for (const std::string& name : {std::string("xa") + c + "b", std::string("dd") + c + "\\x",
                                    std::string("longname.ex") + c}) {
      EXPECT_EQ(shaped(name), kBadName) << "byte " << int(c) << " in " << name;
    }
  }
  EXPECT_EQ(shaped(std::string("a\0b", 3)), kBadName);
  EXPECT_EQ(shaped("a;b"), kBadName);
  EXPECT_EQ(shaped("c:x:y"), kBadName);
}

TEST(BuildPath, WildcardsOnlyInDirectories) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"a*.txt", kBadName},
      {"a?", kBadName},
      {"dir\\*", kBadName},
      {"x.t*", kBadName},
      {"a*\\x", "C:\\WORK\\A*\\X"},
      {"?\\..\\x", "C:\\WORK\\X"},
      {"*\\.", "C:\\WORK\\*\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(shaped(c.name), c.path) << c.name;
}

// A component that names an entry as typed needs no shape, and keeps its
// wildcards; the others are shaped as ever.
TEST(BuildPath, ComponentsThatNameAnEntryAsTyped) {
  FakeDrives drives;
  drives.existing = {"/WORK/a.b.c", "/WORK/.hidden", "/WORK/what?.txt", "/WORK/my notes",
                     "/WORK/my notes/secret-message.txt", "/x;y"};
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"a.b.c", "C:\\WORK\\a.b.c"},
      {".hidden", "C:\\WORK\\.hidden"},
      {"what?.txt", "C:\\WORK\\what?.txt"},
      {"my notes\\secret-message.txt", "C:\\WORK\\my notes\\secret-message.txt"},
      {"a.b.c\\longfilename", "C:\\WORK\\a.b.c\\LONGFILE.NAM"},
      {"\\x;y", "C:\\x;y"},
      {"..\\x;y", "C:\\x;y"},
      {"x;y", kBadName},  // not in \\WORK
      {"a.b.d", kBadName},
      {"what?.doc", kBadName},
      {"a.b.c\\.hidden", kBadName},
  };
  for (const auto& c : cases) EXPECT_EQ(shaped(c.name, drives), c.path) << c.name;
}

TEST(BuildPath, PathLengthLimit) {
  // A relative name counts from "C:\" (3 characters); each "ABCDEFGH\" adds 9.
  std::string name;
  for (int i = 0; i < 13; ++i) name += "abcdefgh\\";
  const std::string fits = name + "abcdef.tx";  // 3 + 117 + 9 = 129
  EXPECT_NE(shaped(fits), kBadName);
  EXPECT_EQ(shaped(fits + "t"), kBadName);
  // Dropped extension characters take no room.
  EXPECT_NE(shaped(name + "abcde.txtxxxxxx"), kBadName);
  // ".." shortens the path again, but what grew too long has failed already.
  EXPECT_NE(shaped(name + "abcdefgh\\..\\x"), kBadName);
  EXPECT_EQ(shaped(fits + "t\\..\\x"), kBadName);
  // Every separator counts, also one of two in a row.
  EXPECT_NE(shaped(name + "abcdef\\xy"), kBadName);
  EXPECT_EQ(shaped(name + "abcdef\\\\xy"), kBadName);
  // An absolute name counts whole: "C:" and the same 127 characters.
  const std::string absolute = "\\" + name + "abcdef.t";  // 2 + 1 + 117 + 8 = 128
  EXPECT_NE(shaped(absolute + "x"), kBadName);
  EXPECT_EQ(shaped(absolute + "xx"), kBadName);
  EXPECT_EQ(shaped("c:" + absolute + "xx"), kBadName);
}

// However long the current directory, it never makes a name too long, and
// ".." climbs out of it folder by folder.
TEST(BuildPath, TheCurrentDirectoryNeverCounts) {
  FakeDrives deep;
  deep.directories['C'] = {std::string(200, 'd'), std::string(3000, 'e'), "x.y.z", "a\\b"};
  const std::string folders = "C:\\" + std::string(200, 'd') + "\\" + std::string(3000, 'e');
  EXPECT_EQ(shaped("f", deep), folders + "\\x.y.z\\a\\b\\F");
  EXPECT_EQ(shaped("..\\f", deep), folders + "\\x.y.z\\F");
  EXPECT_EQ(shaped("..\\..\\..\\..\\f", deep), "C:\\F");
  EXPECT_EQ(shaped("..\\..\\..\\..\\..\\f", deep), kBadName);
  EXPECT_EQ(shaped("\\x", deep), "C:\\X");
  EXPECT_EQ(shaped("", deep), folders + "\\x.y.z\\a\\b\\");
}

// What each component was as typed stays with its shape, for matching.
TEST(BuildPath, ComponentsKeepTheirTypedForm) {
  FakeDrives drives;
  const BuiltPath path = build_path("Documents/./old\\..\\notes.markdown", drives);
  const std::vector<PathComponent> expected = {
      {"Documents", "DOCUMENT.S", {"DOCUMENT.S", Reach::New}},
      {"notes.markdown", "NOTES.MAR", {"NOTES.MAR", Reach::New}}};
  EXPECT_EQ(path.components, expected);
  EXPECT_EQ(path.directory, std::vector<std::string>{"WORK"});
  EXPECT_FALSE(path.ends_in_separator);
}

TEST(ShapedComponent, EntryNames) {
  const struct {
    const char* entry;
    std::optional<std::string> shape;
  } cases[] = {
      {"notes.markdown", "NOTES.MAR"},
      {"Documents", "DOCUMENT.S"},
      {"a b", "A B"},
      {"v1.", "V1."},
      {"\xE9t\xE9", "\xE9T\xE9"},
      {".hidden", std::nullopt},
      {"x;y", std::nullopt},
      {"a.b.c", std::nullopt},
      {"longfilename.txt", std::nullopt},
      {"back\\slash", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shaped_component(c.entry), c.shape) << c.entry;
}

}  // namespace
}  // namespace mero::files

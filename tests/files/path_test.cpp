#include "files/path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "failure/failure.h"
#include "failure/failure_numbers.h"

namespace mero::files {
namespace {

// C: is current with \WORK as its directory, D: stands at its root, and no
// other drive exists.
class FakeDrives : public Drives {
 public:
  char current_drive() override { return 'C'; }
  std::optional<std::string> current_directory(char drive) override {
    const auto found = directories.find(drive);
    if (found == directories.end()) return std::nullopt;
    return found->second;
  }
  std::map<char, std::string> directories = {{'C', "WORK"}, {'D', ""}};
};

// The shaped path, or "!" and the failure number.
std::string shaped(std::string_view name, FakeDrives drives = {}) {
  try {
    return build_path(name, drives);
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
      {"a:/x.txt", "A:/X.TXT"},
      {"..\\in.txt", "C:\\IN.TXT"},
      {"c:notes", "C:\\WORK\\NOTES"},
      {"C:\\notes", "C:\\NOTES"},
      {"/x", "C:/X"},
      {"d:x", "D:\\X"},
      {"d:", "D:\\"},
      {"", "C:\\WORK\\"},
      {"sub/deeper\\f", "C:\\WORK\\SUB/DEEPER\\F"},
      {".\\x", "C:\\WORK\\X"},
      {"a\\.\\b", "C:\\WORK\\A\\B"},
      {"a\\..\\b", "C:\\WORK\\B"},
      {"a\\b\\..\\..\\..\\c", "C:\\C"},
      {"sub\\", "C:\\WORK\\SUB\\"},
      {"a\\\\b", "C:\\WORK\\A\\\\B"},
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

TEST(BuildPath, PathLengthLimit) {
  // "C:\WORK\" is 8 characters, each component "ABCDEFGH\" adds 9.
  std::string name;
  for (int i = 0; i < 12; ++i) name += "abcdefgh\\";
  const std::string fits = name + "abcdefgh\\abcd";  // 8 + 117 + 4 = 129
  EXPECT_EQ(shaped(fits).size(), kMaxPathLength);
  EXPECT_EQ(shaped(fits + "e"), kBadName);
  // Dropped extension characters take no room: 8 + 108 + 12.
  EXPECT_EQ(shaped(name + "abcdefgh.ijklmnop").size(), 128u);
  // ".." shortens the path again, but what grew too long has failed already.
  EXPECT_EQ(shaped(name + "abcdefgh\\abc\\..\\x").size(), 8 + 117 + 1u);
  EXPECT_EQ(shaped(fits + "e\\..\\x"), kBadName);
  // The limit counts the current directory too.
  FakeDrives deep;
  deep.directories['C'] = std::string(125, 'D');
  EXPECT_EQ(shaped("x", deep), kBadName);
  EXPECT_EQ(shaped("\\x", deep), "C:\\X");
  deep.directories['C'] = std::string(124, 'D');
  EXPECT_EQ(shaped("x", deep).size(), kMaxPathLength);
}

TEST(BuildPath, CurrentDirectoryIsCopiedAsGiven) {
  FakeDrives drives;
  drives.directories['C'] = "home\\User name\\x.y.z";
  EXPECT_EQ(shaped("f", drives), "C:\\home\\User name\\x.y.z\\F");
  EXPECT_EQ(shaped("..\\f", drives), "C:\\home\\User name\\F");
  EXPECT_EQ(shaped("..\\..\\..\\f", drives), "C:\\F");
}

}  // namespace
}  // namespace mero::files

/*
 * Checks how HostNames maps DOS-style names onto a slash-separated host tree, against an in-memory
 * file system. One test changes the working directory under a live HostNames object, so each
 * answer has to follow the current state. The other resolves a table of full paths component by
 * component.
 */
#include "files/host_names.h"

#include <gtest/gtest.h>

#include "support/memory_file_system.h"

namespace mero::files {
namespace {

TEST(HostNames, OnlyDriveCWithTheWorkingDirectory) {
  MemoryFileSystem file_system;
  HostNames names(file_system);
  file_system.set_working_directory("/home/Ann/work dir");
  EXPECT_EQ(names.current_drive(), 'C');
  EXPECT_EQ(names.current_directory('C'), "home\\Ann\\work dir");
  EXPECT_EQ(names.current_directory('A'), std::nullopt);
  EXPECT_EQ(names.current_directory('D'), std::nullopt);
  file_system.set_working_directory("/");
  EXPECT_EQ(names.current_directory('C'), "");
  // No working directory gives nullopt, while the root gives an empty string, so a caller can tell
  // the two apart.
  file_system.set_working_directory(std::nullopt);  // removed while the program ran
  EXPECT_EQ(names.current_directory('C'), std::nullopt);
  EXPECT_EQ(names.host_path("A:\\X.TXT"), std::nullopt);
}

TEST(HostNames, ComponentsMatchWithoutRegardToCase) {
  MemoryFileSystem file_system;
  file_system.add_file("/work/Notes.Txt", "");
  file_system.add_file("/work/both.txt", "");
  file_system.add_file("/work/BOTH.TXT", "");
  file_system.add_file("/work/Twin", "");
  file_system.add_file("/work/tWin", "");
  file_system.add_file("/work/Sub Dir/Deep/X", "");
  file_system.add_file("/work/plain", "");
  HostNames names(file_system);
  // TWIN equals neither Twin nor tWin exactly; 'T' (0x54) sorts before 't' (0x74), so Twin is
  // taken. Components without a match are lowered one by one, which is why NEW.TXT keeps the
  // matched /work in front of it.
  const struct {
    const char* path;
    const char* host;
  } cases[] = {
      {"C:\\WORK\\NOTES.TXT", "/work/Notes.Txt"},
      {"C:\\WORK\\BOTH.TXT", "/work/BOTH.TXT"},  // an exact match first
      {"C:\\WORK\\TWIN", "/work/Twin"},          // else the first in byte order
      {"C:\\WORK\\SUB DIR\\DEEP/X", "/work/Sub Dir/Deep/X"},
      {"C:\\WORK\\NEW.TXT", "/work/new.txt"},    // no match: lower case
      {"C:\\NODIR\\SUB\\F", "/nodir/sub/f"},
      {"C:\\WORK\\PLAIN.", "/work/plain"},       // no extension
      {"C:\\WORK\\SUB DIR\\", "/work/Sub Dir/"},
      {"C:\\WORK\\\\X", "/work/x"},
      {"C:\\", "/"},
      {"C:/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(names.host_path(c.path), c.host) << c.path;
}

}  // namespace
}  // namespace mero::files

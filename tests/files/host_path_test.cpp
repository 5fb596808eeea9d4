#include "files/host_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "support/memory_file_system.h"

namespace mero::files {
namespace {

// The host path, or "!" and the failure number.
std::string host_path_or_failure(std::string_view typed, MemoryFileSystem& file_system) {
  try {
    return host_path(typed, file_system);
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
      {"both.txt", "/work/BOTH.TXT"},  // an exact match of the shaped name first
      {"twin", "/work/Twin"},          // else the first in byte order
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
      {"/tmp/v1./sub", "..\\y", "/tmp/v1./y", "/tmp/v1"},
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

}  // namespace
}  // namespace mero::files

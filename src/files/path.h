#pragma once
// build_path: turns a typed file name into the full path that is opened
// (drive, directory, eight-plus-three components), refusing the bad ones.

#include <optional>
#include <string>
#include <string_view>

namespace mero::files {

// Where a relative name starts: the current drive and the current directory
// of each drive.
class Drives {
 public:
  virtual ~Drives() = default;
  virtual char current_drive() = 0;
  // The current directory of `drive` without its leading and closing
  // backslash ("" for the root, "WORK\SUB"); nothing when there is no such drive.
  virtual std::optional<std::string> current_directory(char drive) = 0;
};

// The longest path that can be opened.
inline constexpr std::size_t kMaxPathLength = 129;

// "notes.txt" in C:\WORK gives "C:\WORK\NOTES.TXT". Raises "Bad file name"
// for a name that cannot be a file name and "Device unavailable" for a
// relative name on a drive that does not exist.
std::string build_path(std::string_view name, Drives& drives);

}  // namespace mero::files

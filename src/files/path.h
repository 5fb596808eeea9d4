#pragma once
// build_path: turns a typed file name into the drive, directory and
// eight-plus-three components that are opened, refusing the bad ones.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mero::files {

// Where a relative name starts: the current drive and the current directory
// of each drive.
class Drives {
 public:
  virtual ~Drives() = default;
  virtual char current_drive() = 0;
  // The folders of the current directory of `drive`, from the root down
  // ({} for the root); nothing when there is no such drive.
  virtual std::optional<std::vector<std::string>> current_directory(char drive) = 0;
};

// The longest path that can be opened, counted in its drive-letter form.
inline constexpr std::size_t kMaxPathLength = 129;

// One component of a name: as the user typed it, and in eight-plus-three
// shape ("notes.markdown" and "NOTES.MAR").
struct PathComponent {
  std::string typed;
  std::string shaped;

  friend bool operator==(const PathComponent&, const PathComponent&) = default;
};

// A built path: the drive, the folders of its current directory that a
// relative name starts in (what ".." left of them; none for an absolute
// name), then the name's own components.
struct BuiltPath {
  char drive = 'C';
  std::vector<std::string> directory;
  std::vector<PathComponent> components;
  bool ends_in_separator = false;  // a folder: "sub\", "C:", "x\.."
};

// "notes.txt" in C:\WORK gives C:, {WORK}, {notes.txt as NOTES.TXT}. Raises
// "Bad file name" for a name that cannot be a file name and "Device
// unavailable" for a relative name on a drive that does not exist. A relative
// name's length is counted below "C:\": the current directory never makes it
// too long.
BuiltPath build_path(std::string_view name, Drives& drives);

// One component in eight-plus-three shape ("longfilename" is "LONGFILE.NAM");
// nothing when it cannot be a file name: a forbidden byte, a second dot, a
// leading dot, or a separator.
std::optional<std::string> shaped_component(std::string_view component);

}  // namespace mero::files

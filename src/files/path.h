#pragma once
// build_path: turns a typed file name into the drive, directory and
// eight-plus-three components that are opened, refusing the bad ones.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mero::files {

// How a component of a name reached the entry it names, by the first rule
// that found one.
enum class Reach {
  Typed,     // an entry named as typed: exactly, else but for case
  Shaped,    // an entry named as shaped: exactly, else but for case
  Likeness,  // an entry whose own name has the same eight-plus-three shape
  New,       // none: the shaped component in lower case, for a new entry
};

// The entry that a component reaches, and how.
struct Reached {
  std::string entry;
  Reach reach = Reach::New;

  friend bool operator==(const Reached&, const Reached&) = default;
};

// Where a name starts and what it meets: the current drive, the current
// directory of each drive, and the entries of their folders.
class Drives {
 public:
  virtual ~Drives() = default;
  virtual char current_drive() = 0;
  // The folders of the current directory of `drive`, from the root down
  // ({} for the root); nothing when there is no such drive.
  virtual std::optional<std::vector<std::string>> current_directory(char drive) = 0;
  // The entry of the folder `folders` (from the root down) of `drive` that a
  // component typed as `typed` reaches; `shaped` is its eight-plus-three
  // shape, nothing when the shaping refuses it. Nothing when no entry is
  // named as typed and there is no shape to go on.
  virtual std::optional<Reached> reach(char drive, const std::vector<std::string>& folders,
                                       std::string_view typed,
                                       const std::optional<std::string>& shaped) = 0;
};

// The longest path that can be opened, counted in its drive-letter form.
inline constexpr std::size_t kMaxPathLength = 129;

// One component of a name: as the user typed it, in eight-plus-three shape
// ("notes.markdown" and "NOTES.MAR"; nothing where the shaping refuses it,
// as for ".hidden"), and the entry it reaches.
struct PathComponent {
  std::string typed;
  std::optional<std::string> shaped;
  Reached reached;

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

// "notes.txt" in C:\WORK gives C:, {WORK}, {notes.txt as NOTES.TXT}, each
// component reaching its entry as it is added. Raises "Bad file name" for a
// name that cannot be a file name and names no entry as typed, and "Device
// unavailable" for a relative name on a drive that does not exist. The length
// counts each component as typed where it reached its entry so, else as
// shaped; a relative name's length is counted below "C:\": the current
// directory never makes it too long.
BuiltPath build_path(std::string_view name, Drives& drives);

// One component in eight-plus-three shape ("longfilename" is "LONGFILE.NAM");
// nothing when it cannot be a file name: a forbidden byte, a second dot, a
// leading dot, or a separator.
std::optional<std::string> shaped_component(std::string_view component);

}  // namespace mero::files

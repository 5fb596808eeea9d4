#include "files/host_path.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/path.h"
#include "text/ascii.h"

namespace mero::files {
namespace {

constexpr char kDrive = 'C';

// Device words: a name of one of these and a colon names a device that is
// never present.
constexpr std::array<std::string_view, 9> kDeviceWords = {
    "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE",
};

bool names_device(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  std::string word(name.substr(0, 4));
  std::transform(word.begin(), word.end(), word.begin(), ascii::upper);
  return std::find(kDeviceWords.begin(), kDeviceWords.end(), word) != kDeviceWords.end();
}

std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), ascii::lower);
  return result;
}

bool same_but_case(std::string_view a, std::string_view b) {
  const auto same = [](char x, char y) { return ascii::lower(x) == ascii::lower(y); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

std::string joined(const std::string& directory, std::string_view entry) {
  std::string path = directory;
  if (!path.ends_with('/')) path.push_back('/');
  path.append(entry);
  return path;
}

// "NAME." is the name without an extension.
std::string_view without_final_dot(std::string_view shaped) {
  if (shaped.size() > 1 && shaped.ends_with('.')) shaped.remove_suffix(1);
  return shaped;
}

// A component that reaches no entry names a new one: its shape in lower case.
Reached new_entry(std::string_view shaped) {
  return Reached{lowered(without_final_dot(shaped)), Reach::New};
}

template <typename Match>
const std::string* first_match(const std::vector<std::string>& sorted_entries, Match match) {
  const auto found = std::find_if(sorted_entries.begin(), sorted_entries.end(), match);
  return found == sorted_entries.end() ? nullptr : &*found;
}

// The entry of `folder` that a component reaches: the one named as typed
// (exactly, else without regard to case), else the one named as shaped
// (exactly, else without regard to case), else the first whose own name has
// that shape; with several, the first in byte order. An exact name is looked
// up by itself, so that it is found in a folder that may be searched but not
// listed. Without one, the shaped component names a new entry; without a
// shape, nothing is reached.
std::optional<Reached> reached_entry(FileSystem& file_system, const std::string& folder,
                                     std::string_view typed,
                                     const std::optional<std::string>& shaped) {
  // A host name holds no NUL: a typed one must not reach the entry that the
  // bytes before it name.
  const bool may_be_a_name = typed.find('\0') == std::string_view::npos;
  if (may_be_a_name && file_system.exists(joined(folder, typed))) {
    return Reached{std::string(typed), Reach::Typed};
  }
  std::vector<std::string> entries = file_system.list_directory(folder);
  std::sort(entries.begin(), entries.end());
  const auto same_but_case_as = [](std::string_view name) {
    return [name](const std::string& entry) { return same_but_case(entry, name); };
  };
  if (const std::string* entry = first_match(entries, same_but_case_as(typed))) {
    return Reached{*entry, Reach::Typed};
  }
  if (!shaped) return std::nullopt;
  const std::string_view bare = without_final_dot(*shaped);
  if (file_system.exists(joined(folder, bare))) return Reached{std::string(bare), Reach::Shaped};
  if (const std::string* entry = first_match(entries, same_but_case_as(bare))) {
    return Reached{*entry, Reach::Shaped};
  }
  const std::string* entry = first_match(entries, [bare](const std::string& entry) {
    const std::optional<std::string> own = shaped_component(entry);
    return own && without_final_dot(*own) == bare;
  });
  if (entry) return Reached{*entry, Reach::Likeness};
  return new_entry(bare);
}

std::string host_folder(const std::vector<std::string>& folders) {
  std::string path = "/";
  for (const std::string& folder : folders) path = joined(path, folder);
  return path;
}

// The one drive: C:, whose current directory is the working directory, taken
// folder by folder as the host names it. So a folder "v1." stays "v1." and
// one whose name holds a backslash stays one folder, also for "..".
class HostDrives : public Drives {
 public:
  explicit HostDrives(FileSystem& file_system) : file_system_(file_system) {}

  char current_drive() override { return kDrive; }

  std::optional<std::vector<std::string>> current_directory(char drive) override {
    if (drive != kDrive) return std::nullopt;
    const std::optional<std::string> directory = file_system_.working_directory();
    if (!directory) return std::nullopt;
    std::vector<std::string> folders;
    std::size_t begin = 0;
    while (begin < directory->size()) {
      const std::size_t end = std::min(directory->find('/', begin), directory->size());
      if (end > begin) folders.push_back(directory->substr(begin, end - begin));
      begin = end + 1;
    }
    return folders;
  }

  // Another drive holds no entry at all.
  std::optional<Reached> reach(char drive, const std::vector<std::string>& folders,
                               std::string_view typed,
                               const std::optional<std::string>& shaped) override {
    if (drive == kDrive) return reached_entry(file_system_, host_folder(folders), typed, shaped);
    if (!shaped) return std::nullopt;
    return new_entry(*shaped);
  }

 private:
  FileSystem& file_system_;
};

}  // namespace

HostPath host_path(std::string_view typed_name, FileSystem& file_system, Mode mode) {
  if (typed_name.empty()) raise_failure(failure::kBadFileNameOrNumber);
  if (names_device(typed_name)) raise_failure(failure::kDeviceUnavailable);
  HostDrives drives(file_system);
  BuiltPath path = build_path(typed_name, drives);
  if (path.drive != kDrive) raise_failure(failure::kPathNotFound);  // no such drive
  // A save writes only a file named as typed or as shaped, else a new one:
  // never a file that merely looks the same in eight-plus-three shape.
  if (mode == Mode::Write && !path.ends_in_separator && !path.components.empty()) {
    PathComponent& file = path.components.back();
    if (file.reached.reach == Reach::Likeness) file.reached = new_entry(*file.shaped);
  }
  std::vector<std::string> folders = std::move(path.directory);
  for (const PathComponent& component : path.components) {
    folders.push_back(component.reached.entry);
  }
  HostPath host{host_folder(folders), Reach::Typed};
  if (!path.components.empty()) host.reach = path.components.back().reached.reach;
  if (path.ends_in_separator && !host.path.ends_with('/')) host.path.push_back('/');
  return host;
}

}  // namespace mero::files

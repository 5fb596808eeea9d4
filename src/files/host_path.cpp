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

 private:
  FileSystem& file_system_;
};

// "NAME." is the name without an extension.
std::string_view without_final_dot(std::string_view shaped) {
  if (shaped.size() > 1 && shaped.ends_with('.')) shaped.remove_suffix(1);
  return shaped;
}

template <typename Match>
const std::string* first_match(const std::vector<std::string>& sorted_entries, Match match) {
  const auto found = std::find_if(sorted_entries.begin(), sorted_entries.end(), match);
  return found == sorted_entries.end() ? nullptr : &*found;
}

// The entry of `directory` that a component reaches: the one named as typed
// (exactly, else without regard to case), else the one named as shaped
// (exactly, else without regard to case), else the first whose own name has
// that shape; with several, the first in byte order. Without one, the shaped
// component in lower case names a new entry.
std::string host_component(FileSystem& file_system, const std::string& directory,
                           const PathComponent& component) {
  const std::string_view shaped = without_final_dot(component.shaped);
  if (file_system.exists(joined(directory, component.typed))) return component.typed;
  std::vector<std::string> entries = file_system.list_directory(directory);
  std::sort(entries.begin(), entries.end());
  const auto same_but_case_as = [](std::string_view name) {
    return [name](const std::string& entry) { return same_but_case(entry, name); };
  };
  if (const std::string* entry = first_match(entries, same_but_case_as(component.typed))) {
    return *entry;
  }
  if (file_system.exists(joined(directory, shaped))) return std::string(shaped);
  if (const std::string* entry = first_match(entries, same_but_case_as(shaped))) return *entry;
  const std::string* entry = first_match(entries, [shaped](const std::string& entry) {
    const std::optional<std::string> own = shaped_component(entry);
    return own && without_final_dot(*own) == shaped;
  });
  return entry ? *entry : lowered(shaped);
}

}  // namespace

std::string host_path(std::string_view typed_name, FileSystem& file_system) {
  if (typed_name.empty()) raise_failure(failure::kBadFileNameOrNumber);
  if (names_device(typed_name)) raise_failure(failure::kDeviceUnavailable);
  HostDrives drives(file_system);
  const BuiltPath path = build_path(typed_name, drives);
  if (path.drive != kDrive) raise_failure(failure::kPathNotFound);  // no such drive
  std::string host = "/";
  for (const std::string& folder : path.directory) host = joined(host, folder);
  for (const PathComponent& component : path.components) {
    host = joined(host, host_component(file_system, host, component));
  }
  if (path.ends_in_separator && !host.ends_with('/')) host.push_back('/');
  return host;
}

}  // namespace mero::files

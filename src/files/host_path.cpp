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

// The one drive: C:, whose current directory is the working directory.
class HostDrives : public Drives {
 public:
  explicit HostDrives(FileSystem& file_system) : file_system_(file_system) {}

  char current_drive() override { return kDrive; }

  std::optional<std::string> current_directory(char drive) override {
    if (drive != kDrive) return std::nullopt;
    working_directory_ = file_system_.working_directory();
    if (!working_directory_) return std::nullopt;
    return dos_directory(*working_directory_);
  }

  // The working directory as the host names it, once a relative name asked for it.
  const std::optional<std::string>& working_directory() const { return working_directory_; }

  // A host directory as drive C: names it: "/home/ann" is "home\ann".
  static std::string dos_directory(std::string dos) {
    std::replace(dos.begin(), dos.end(), '/', '\\');
    while (dos.starts_with('\\')) dos.erase(0, 1);
    while (dos.ends_with('\\')) dos.pop_back();
    return dos;
  }

 private:
  FileSystem& file_system_;
  std::optional<std::string> working_directory_;
};

// Where the walk of a shaped path begins: after "C:" at the root, or after
// the working directory (or the parent that ".." left of it), which is a
// real host directory and is taken as it is. Matched again by its shaped
// name, a directory "v1." would become "v1", and one whose name holds a
// backslash two directories: both lead somewhere else.
struct WalkStart {
  std::size_t length = 2;
  std::string host = "/";
  bool at_separator = false;
};

WalkStart walk_start(std::string_view path, std::optional<std::string> directory) {
  while (directory && !directory->empty()) {
    const std::string dos = HostDrives::dos_directory(*directory);
    const std::string prefix = std::string{kDrive, ':', '\\'} + dos + (dos.empty() ? "" : "\\");
    if (path.starts_with(prefix)) return {prefix.size(), *directory, true};
    if (*directory == "/") break;
    const std::size_t slash = directory->find_last_of('/');
    directory = slash == 0 || slash == std::string::npos ? "/" : directory->substr(0, slash);
  }
  return {};
}

std::string host_component(FileSystem& file_system, const std::string& directory,
                           std::string_view component) {
  if (file_system.exists(joined(directory, component))) return std::string(component);
  std::vector<std::string> entries = file_system.list_directory(directory);
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    if (same_but_case(entry, component)) return entry;
  }
  return lowered(component);
}

// The host path of a shaped path ("C:\WORK\NOTES.TXT"); `directory` is the
// working directory that a relative name started from.
std::string host_path_of_shaped(std::string_view path, FileSystem& file_system,
                                const std::optional<std::string>& directory) {
  if (path.size() < 2 || path[0] != kDrive || path[1] != ':') {
    raise_failure(failure::kPathNotFound);  // a drive that does not exist
  }
  const WalkStart start = walk_start(path, directory);
  path.remove_prefix(start.length);
  std::string host = start.host;
  bool ends_in_separator = start.at_separator;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find_first_of("\\/"), path.size());
    std::string_view component = path.substr(0, end);
    // "NAME." is the name without an extension.
    if (component.size() > 1 && component.ends_with('.')) component.remove_suffix(1);
    if (!component.empty()) host = joined(host, host_component(file_system, host, component));
    ends_in_separator = end < path.size();
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  if (ends_in_separator && !host.ends_with('/')) host.push_back('/');
  return host;
}

}  // namespace

std::string host_path(std::string_view typed_name, FileSystem& file_system) {
  if (typed_name.empty()) raise_failure(failure::kBadFileNameOrNumber);
  if (names_device(typed_name)) raise_failure(failure::kDeviceUnavailable);
  HostDrives drives(file_system);
  const std::string shaped = build_path(typed_name, drives);
  return host_path_of_shaped(shaped, file_system, drives.working_directory());
}

}  // namespace mero::files

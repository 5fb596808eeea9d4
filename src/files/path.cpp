#include "files/path.h"

#include <vector>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "text/ascii.h"

namespace mero::files {
namespace {

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_forbidden(unsigned char c) {
  static constexpr std::string_view kForbidden = "\"+,:;<=>[]|";
  return c < 0x20 || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// The path as it grows: the drive and root first, then one component after
// the other, each remembered by where it begins so that ".." can drop it.
class PathBuilder {
 public:
  void put(char c) {
    path_.push_back(c);
    if (path_.size() > kMaxPathLength) raise_failure(failure::kBadFileName);
  }
  void put(std::string_view bytes) {
    for (char c : bytes) put(c);
  }
  void begin_component() { starts_.push_back(path_.size()); }
  void drop_component() {
    if (starts_.empty()) raise_failure(failure::kBadFileName);  // above the root
    path_.resize(starts_.back());
    starts_.pop_back();
  }
  std::string finish() {
    const std::string_view last = std::string_view(path_).substr(path_.find_last_of("\\/") + 1);
    if (last.find_first_of("*?") != std::string_view::npos) raise_failure(failure::kBadFileName);
    return path_;
  }

 private:
  std::string path_;
  std::vector<std::size_t> starts_;
};

// One component in eight-plus-three shape: the ninth character of the name
// begins the extension, extension characters past the third are dropped.
void put_shaped(PathBuilder& path, std::string_view component) {
  bool in_extension = false;
  std::size_t name_length = 0;
  std::size_t extension_length = 0;
  for (char c : component) {
    if (is_forbidden(static_cast<unsigned char>(c))) raise_failure(failure::kBadFileName);
    if (c == '.' || (!in_extension && name_length == kNameLength)) {
      if (in_extension) raise_failure(failure::kBadFileName);  // a second dot
      in_extension = true;
      path.put('.');
      if (c == '.') continue;
    }
    if (!in_extension) {
      path.put(ascii::upper(c));
      ++name_length;
    } else if (extension_length < kExtensionLength) {
      path.put(ascii::upper(c));
      ++extension_length;
    }
  }
}

void put_component(PathBuilder& path, std::string_view component, std::string_view separator) {
  if (component == ".") return;
  if (component == "..") {
    path.drop_component();
    return;
  }
  if (component.starts_with('.')) raise_failure(failure::kBadFileName);
  // An empty component (two separators in a row) adds only its separator.
  if (!component.empty()) path.begin_component();
  put_shaped(path, component);
  path.put(separator);
}

void put_current_directory(PathBuilder& path, std::string_view directory) {
  path.put('\\');
  std::size_t begin = 0;
  while (begin < directory.size()) {
    std::size_t end = begin;
    while (end < directory.size() && !is_separator(directory[end])) ++end;
    path.begin_component();
    path.put(directory.substr(begin, end - begin));
    path.put('\\');
    begin = end + 1;
  }
}

}  // namespace

std::string build_path(std::string_view name, Drives& drives) {
  PathBuilder path;
  char drive = drives.current_drive();
  if (name.size() >= 2 && name[1] == ':') {
    drive = ascii::upper(name[0]);
    name.remove_prefix(2);
  }
  path.put(drive);
  path.put(':');

  if (name.empty() || !is_separator(name.front())) {
    const std::optional<std::string> directory = drives.current_directory(drive);
    if (!directory) raise_failure(failure::kDeviceUnavailable);
    put_current_directory(path, *directory);
  } else {
    path.put(name.front());
    name.remove_prefix(1);
  }

  while (!name.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view separator = name.substr(end, end < name.size() ? 1 : 0);
    put_component(path, name.substr(0, end), separator);
    name.remove_prefix(end + separator.size());
  }
  return path.finish();
}

}  // namespace mero::files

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

// One component in eight-plus-three shape into `out`; false when it cannot
// be a file name.
bool shape_into(std::string& out, std::string_view component) {
  if (component.starts_with('.')) return false;
  bool in_extension = false;
  std::size_t name_length = 0;
  std::size_t extension_length = 0;
  for (char c : component) {
    if (is_forbidden(static_cast<unsigned char>(c)) || is_separator(c)) return false;
    if (c == '.' || (!in_extension && name_length == kNameLength)) {
      if (in_extension) return false;  // a second dot
      in_extension = true;
      out.push_back('.');
      if (c == '.') continue;
    }
    if (!in_extension) {
      out.push_back(ascii::upper(c));
      ++name_length;
    } else if (extension_length < kExtensionLength) {
      out.push_back(ascii::upper(c));
      ++extension_length;
    }
  }
  return true;
}

// The path as it grows. What counts toward the length limit is its
// drive-letter form below the current directory: "C:\" and the name's own
// components, each remembered by where it begins so that ".." can drop it.
// Once ".." has dropped all of those, it takes folders off the current
// directory, which never counts. Each component reaches its entry as it is
// added, in the folder that the ones before it reached.
class PathBuilder {
 public:
  PathBuilder(char drive, std::vector<std::string> directory, Drives& drives) : drives_(drives) {
    built_.drive = drive;
    built_.directory = std::move(directory);
    put(drive);
    put(':');
  }

  void put(char c) {
    counted_.push_back(c);
    if (counted_.size() > kMaxPathLength) raise_failure(failure::kBadFileName);
  }
  void put(std::string_view bytes) {
    for (char c : bytes) put(c);
  }

  void add(std::string_view typed, std::string_view separator) {
    PathComponent component{std::string(typed), shaped_component(typed), {}};
    const std::optional<Reached> reached =
        drives_.reach(built_.drive, folders(), typed, component.shaped);
    if (!reached) raise_failure(failure::kBadFileName);
    component.reached = *reached;
    starts_.push_back(counted_.size());
    // A long name that reached its entry as typed counts as long as it is.
    put(reached->reach == Reach::Typed || !component.shaped ? component.typed
                                                            : *component.shaped);
    put(separator);
    built_.components.push_back(std::move(component));
  }

  void drop_component() {
    if (!starts_.empty()) {
      counted_.resize(starts_.back());
      starts_.pop_back();
      built_.components.pop_back();
    } else if (!built_.directory.empty()) {
      built_.directory.pop_back();
    } else {
      raise_failure(failure::kBadFileName);  // above the root
    }
  }

  // A wildcard names no file, unless an entry has that very name.
  BuiltPath finish() {
    built_.ends_in_separator = is_separator(counted_.back());
    if (!built_.ends_in_separator && !built_.components.empty()) {
      const PathComponent& last = built_.components.back();
      if (last.reached.reach != Reach::Typed && last.shaped &&
          last.shaped->find_first_of("*?") != std::string::npos) {
        raise_failure(failure::kBadFileName);
      }
    }
    return std::move(built_);
  }

 private:
  // The host folders that the next component is looked up in.
  std::vector<std::string> folders() const {
    std::vector<std::string> folders = built_.directory;
    for (const PathComponent& component : built_.components) {
      folders.push_back(component.reached.entry);
    }
    return folders;
  }

  Drives& drives_;
  std::string counted_;
  std::vector<std::size_t> starts_;  // where each of built_.components begins
  BuiltPath built_;
};

void put_component(PathBuilder& path, std::string_view component, std::string_view separator) {
  if (component == ".") return;
  if (component == "..") {
    path.drop_component();
    return;
  }
  // An empty component (two separators in a row) adds only its separator.
  if (component.empty()) {
    path.put(separator);
  } else {
    path.add(component, separator);
  }
}

}  // namespace

BuiltPath build_path(std::string_view name, Drives& drives) {
  char drive = drives.current_drive();
  if (name.size() >= 2 && name[1] == ':') {
    drive = ascii::upper(name[0]);
    name.remove_prefix(2);
  }
  std::vector<std::string> directory;
  const bool relative = name.empty() || !is_separator(name.front());
  if (relative) {
    std::optional<std::vector<std::string>> current = drives.current_directory(drive);
    if (!current) raise_failure(failure::kDeviceUnavailable);
    directory = std::move(*current);
  }
  PathBuilder path(drive, std::move(directory), drives);
  if (relative) {
    path.put('\\');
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

std::optional<std::string> shaped_component(std::string_view component) {
  std::string shaped;
  if (!shape_into(shaped, component)) return std::nullopt;
  return shaped;
}

}  // namespace mero::files

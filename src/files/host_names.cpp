/*
 * Translates between DOS-style paths on the current drive and host paths, where the drive's root
 * is the host's "/". A path is converted one component at a time, each looked up in the host
 * directory built so far, so names typed in another case still find existing entries.
 */
#include "files/host_names.h"

#include <algorithm>

namespace mero::files {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A to Z change; other bytes stay as they are.
std::string lowered(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), lower);
  return result;
}

bool same_but_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

std::string joined(const std::string& directory, std::string_view entry) {
  std::string path = directory;
  if (!path.ends_with('/')) path.push_back('/');
  path.append(entry);
  return path;
}

}  // namespace

// The result has no drive and no outer backslashes: "/home/work" becomes "home\work", and the root
// becomes an empty string.
std::optional<std::string> HostNames::current_directory(char drive) {
  if (drive != current_drive()) return std::nullopt;
  std::optional<std::string> directory = file_system_.working_directory();
  if (!directory) return std::nullopt;
  std::string& dos = *directory;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  while (dos.starts_with('\\')) dos.erase(0, 1);
  while (dos.ends_with('\\')) dos.pop_back();
  return directory;
}

// With C as the current drive, "C:\DOCS\New.txt" becomes "/docs/new.txt" if "docs" exists and
// holds no match for the file. Any other drive gives no path.
std::optional<std::string> HostNames::host_path(std::string_view path) {
  if (path.size() < 2 || path[0] != current_drive() || path[1] != ':') return std::nullopt;
  path.remove_prefix(2);
  std::string host = "/";
  bool ends_in_separator = false;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find_first_of("\\/"), path.size());
    std::string_view component = path.substr(0, end);
    // "NAME." is the name without an extension.
    if (component.size() > 1 && component.ends_with('.')) component.remove_suffix(1);
    // Doubled separators yield empty components, which are skipped.
    if (!component.empty()) host = joined(host, host_component(host, component));
    ends_in_separator = end < path.size();
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  // A closing separator is kept, so the host still sees a path that names a directory.
  if (ends_in_separator && !host.ends_with('/')) host.push_back('/');
  return host;
}

// An exact match wins, then the first entry differing only in case, then the lower-case name for
// something not there yet.
std::string HostNames::host_component(const std::string& directory, std::string_view component) {
  if (file_system_.exists(joined(directory, component))) return std::string(component);
  std::vector<std::string> entries = file_system_.list_directory(directory);
  // Sorting makes the choice independent of listing order: for "README", "Readme" is taken before
  // "readme".
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    if (same_but_case(entry, component)) return entry;
  }
  return lowered(component);
}

}  // namespace mero::files

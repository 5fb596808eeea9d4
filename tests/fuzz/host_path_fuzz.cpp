// Typed file names to host paths, in a working directory and among entries
// that the input chooses. Every name gives a failure with a message for a
// bad name, or a host path, and never anything else; the path is the one the
// name says: the working directory (for a relative name) or the root, then
// the name's components in eight-plus-three shape, "." and ".." applied,
// each matched to an entry without regard to case.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "files/host_path.h"
#include "files/path.h"
#include "fuzz_input.h"
#include "support/memory_file_system.h"

namespace mero::fuzz {
namespace {

using files::MemoryFileSystem;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), lower);
  return s;
}

bool separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> split(std::string_view path, bool (*is_separator)(char)) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (is_separator(c)) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// What a name should come to: a failure, or the host path's components.
using Outcome = std::variant<int, std::vector<std::string>>;

// One component in eight-plus-three shape, or the failure it gives.
std::variant<int, std::string> shaped(const std::string& component, bool last) {
  static constexpr std::string_view kForbidden = "\"+,:;<=>[]|";
  for (const char c : component) {
    if (static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos) {
      return failure::kBadFileName;
    }
  }
  if (component.starts_with('.')) return failure::kBadFileName;
  const std::size_t dot = component.find('.');
  std::string name = component.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : component.substr(dot + 1);
  if (name.size() > 8) {
    if (dot != std::string::npos) return failure::kBadFileName;  // the ninth began one already
    extension = name.substr(8);
    name.resize(8);
  }
  if (extension.find('.') != std::string::npos) return failure::kBadFileName;
  extension = extension.substr(0, 3);
  std::string result = name + (extension.empty() ? "" : "." + extension);
  if (last && result.find_first_of("*?") != std::string::npos) return failure::kBadFileName;
  std::transform(result.begin(), result.end(), result.begin(), upper);
  return result;
}

Outcome expected_outcome(std::string_view name, const std::string& working_directory) {
  if (name.empty()) return failure::kBadFileNameOrNumber;
  static constexpr std::array<std::string_view, 9> kDevices = {
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() >= 5 && name[4] == ':') {
    std::string word(name.substr(0, 4));
    std::transform(word.begin(), word.end(), word.begin(), upper);
    if (std::find(kDevices.begin(), kDevices.end(), word) != kDevices.end()) {
      return failure::kDeviceUnavailable;
    }
  }
  char drive = 'C';
  if (name.size() >= 2 && name[1] == ':') {
    drive = upper(name[0]);
    name.remove_prefix(2);
  }
  const bool absolute = !name.empty() && separator(name.front());
  if (drive != 'C' && !absolute) return failure::kDeviceUnavailable;

  std::vector<std::string> components;
  if (!absolute) {
    for (const std::string& part : split(working_directory, [](char c) { return c == '/'; })) {
      if (!part.empty()) components.push_back(part);
    }
  } else {
    name.remove_prefix(1);
  }
  const std::vector<std::string> parts = split(name, separator);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (components.empty()) return failure::kBadFileName;
      components.pop_back();
      continue;
    }
    const auto shape = shaped(part, i + 1 == parts.size());
    if (const int* failure = std::get_if<int>(&shape)) return *failure;
    components.push_back(std::get<std::string>(shape));
  }
  if (drive != 'C') return failure::kPathNotFound;
  return components;
}

// The longest the drive-letter path can grow to while it is built.
std::size_t longest_path(std::string_view name, const std::string& working_directory) {
  return 4 + working_directory.size() + name.size();
}

std::string describe(const Outcome& outcome) {
  if (const int* failure = std::get_if<int>(&outcome)) return "failure " + std::to_string(*failure);
  std::string path;
  for (const std::string& part : std::get<std::vector<std::string>>(outcome)) path += "/" + part;
  return path.empty() ? "/" : path;
}

// --- the input: a working directory, some entries, a name -----------------

// Pieces that names are made of, so that the fuzzer meets the rules early.
constexpr std::array<std::string_view, 24> kPieces = {
    "notes", "NOTES", "txt", ".", "..", "\\", "/", ":", "c:", "A:", "*", "?",
    " ", "longfilename", "lpt1:", "scrn:", "x.y", "~", "\xE9", "\x01", "\"", "Work", "DIR", "a",
};

std::string piece_string(FuzzInput& in, std::size_t pieces) {
  std::string out;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (in.number(0, 3) == 0) {
      out += static_cast<char>(in.byte());
    } else {
      out += kPieces[in.number(0, kPieces.size() - 1)];
    }
  }
  return out;
}

// An entry name as a host directory may hold it: no slash, no NUL.
std::string entry_name(FuzzInput& in) {
  std::string name = piece_string(in, in.number(1, 3));
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  if (name == "." || name == "..") name = "x";
  return name;
}

void run(FuzzInput& in) {
  MemoryFileSystem file_system;
  std::string working_directory = "/work";
  if (in.flag()) {
    working_directory.clear();
    const std::size_t depth = in.number(0, 3);
    for (std::size_t i = 0; i < depth; ++i) {
      // A directory whose name holds a backslash is two directories in its
      // drive-letter form, so ".." from inside it leads elsewhere than the
      // walk below expects; such working directories are left out here.
      std::string name = entry_name(in);
      std::replace(name.begin(), name.end(), '\\', '_');
      working_directory += "/" + name;
    }
    if (working_directory.empty()) working_directory = "/";
  }
  file_system.add_directory(working_directory);
  file_system.set_working_directory(working_directory);
  const std::string base = working_directory == "/" ? "" : working_directory;
  const std::size_t entries = in.number(0, 6);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string where = in.flag() ? base : "";
    const std::string path = where + "/" + entry_name(in);
    if (in.flag()) {
      file_system.add_directory(path);
    } else {
      file_system.add_file(path, "");
    }
  }
  const std::string name = piece_string(in, in.number(0, 12));

  Outcome outcome;
  try {
    const std::string host = files::host_path(name, file_system);
    FUZZ_EXPECT(host.starts_with('/'), "a host path is absolute", host);
    std::string trimmed = host;
    if (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.pop_back();
    std::vector<std::string> parts = split(trimmed, [](char c) { return c == '/'; });
    parts.erase(parts.begin());
    if (parts.size() == 1 && parts[0].empty()) parts.clear();
    outcome = parts;
  } catch (const Failure& failure) {
    outcome = failure.number;
  }

  const Outcome expected = expected_outcome(name, working_directory);
  const std::string detail = "name \"" + printable(name) + "\" in " + printable(working_directory) +
                             "\ngives " + printable(describe(outcome)) + "\nexpected " +
                             printable(describe(expected));
  if (std::holds_alternative<int>(outcome) && std::get<int>(outcome) == failure::kBadFileName &&
      !std::holds_alternative<int>(expected)) {
    // The one rule the walk above leaves out: the drive-letter path is at
    // most 129 characters, which only a long name or directory can reach.
    FUZZ_EXPECT(longest_path(name, working_directory) > files::kMaxPathLength,
                "only a name that says a bad path is refused", detail);
    return;
  }
  if (std::holds_alternative<int>(expected)) {
    FUZZ_EXPECT(outcome == expected, "a bad name gives its message", detail);
    return;
  }
  FUZZ_EXPECT(std::holds_alternative<std::vector<std::string>>(outcome),
              "a good name gives a path", detail);
  const auto& got = std::get<std::vector<std::string>>(outcome);
  const auto& want = std::get<std::vector<std::string>>(expected);
  bool same = got.size() == want.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) same = lowered(got[i]) == lowered(want[i]);
  FUZZ_EXPECT(same, "the path is the one the name says", detail);

  // A component that no entry matches is made lower case; one that entries
  // match is the exact one, else the first in byte order.
  std::string directory = "/";
  for (const std::string& component : got) {
    std::vector<std::string> matches;
    for (const std::string& entry : file_system.list_directory(directory)) {
      if (lowered(entry) == lowered(component)) matches.push_back(entry);
    }
    std::sort(matches.begin(), matches.end());
    FUZZ_EXPECT(matches.empty() ? component == lowered(component)
                                : std::find(matches.begin(), matches.end(), component) !=
                                      matches.end(),
                "each component is an entry of its directory, or lower case", detail);
    directory += (directory == "/" ? "" : "/") + component;
  }
}

}  // namespace
}  // namespace mero::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mero::fuzz::FuzzInput in(data, size);
  mero::fuzz::run(in);
  return 0;
}

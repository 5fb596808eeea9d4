// Typed file names to host paths, in a working directory (up to 4096
// characters deep) and among entries that the input chooses. Every name
// gives a failure with a message for a bad name, or a host path, and never
// anything else; the path is the one the name says: the working directory
// (for a relative name) or the root, then the name's components, "." and
// ".." applied, each the entry that the matching rules give: as typed, as
// shaped, by its own shape (never a save's file), else the shape in lower
// case. A relative name's length counts from "C:\" alone, a component reached
// as typed as long as it is.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

// One component in eight-plus-three shape as it stands in the drive-letter
// path ("X." for "x."), or the failure it gives.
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
  bool has_extension = dot != std::string::npos;
  if (name.size() > 8) {
    if (has_extension) return failure::kBadFileName;  // the ninth began one already
    extension = name.substr(8);
    name.resize(8);
    has_extension = true;
  }
  if (extension.find('.') != std::string::npos) return failure::kBadFileName;
  extension = extension.substr(0, 3);
  std::string result = name + (has_extension ? "." + extension : "");
  if (last && result.find_first_of("*?") != std::string::npos) return failure::kBadFileName;
  std::transform(result.begin(), result.end(), result.begin(), upper);
  return result;
}

// "X." and "X" are the same eight-plus-three name.
std::string without_dot(std::string shape) {
  if (shape.ends_with('.')) shape.pop_back();
  return shape;
}

// The entry named as typed: exactly, else but for case; the first in byte
// order.
std::optional<std::string> named_as_typed(const std::vector<std::string>& sorted_entries,
                                          const std::string& typed) {
  for (const std::string& entry : sorted_entries) {
    if (entry == typed) return entry;
  }
  for (const std::string& entry : sorted_entries) {
    if (lowered(entry) == lowered(typed)) return entry;
  }
  return std::nullopt;
}

// The entry that a shaped component reaches among `entries` by the three
// rules after the name as typed, each written out on its own; whether it was
// found by its likeness alone.
std::pair<std::string, bool> matched_by_shape(const std::vector<std::string>& sorted_entries,
                                              const std::string& shape) {
  const std::string bare = without_dot(shape);
  for (const std::string& entry : sorted_entries) {
    if (entry == bare) return {entry, false};
  }
  for (const std::string& entry : sorted_entries) {
    if (lowered(entry) == lowered(bare)) return {entry, false};
  }
  for (const std::string& entry : sorted_entries) {
    if (entry.find('\\') != std::string::npos) continue;  // no typed component holds one
    const auto own = shaped(entry, false);
    if (std::holds_alternative<std::string>(own) && without_dot(std::get<std::string>(own)) == bare) {
      return {entry, true};
    }
  }
  return {lowered(bare), false};
}

// What a name should come to: a failure, or the host path's components.
using Outcome = std::variant<int, std::vector<std::string>>;

// The length limit: "C:" and the root's separator, then the name's own
// components and separators as they are built, a component reached as typed
// counted as typed, any other in its shape. ".." takes back the last of them,
// or else a folder of the working directory, which never counts. Each
// component is matched in the folder the ones before it reached; a save's
// file is never one that only its likeness found.
Outcome expected_outcome(std::string_view name, const std::string& working_directory,
                         MemoryFileSystem& file_system, bool save) {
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

  std::vector<std::string> folders;
  if (!absolute) {
    for (const std::string& part : split(working_directory, [](char c) { return c == '/'; })) {
      if (!part.empty()) folders.push_back(part);
    }
  } else {
    name.remove_prefix(1);
  }
  struct Component {
    std::string entry;
    std::size_t counted;  // its characters in the drive-letter path, separator included
  };
  std::vector<Component> components;
  const auto entries_here = [&] {
    std::vector<std::string> entries;
    if (drive != 'C') return entries;  // another drive holds nothing
    std::string directory;
    for (const std::string& folder : folders) directory += "/" + folder;
    for (const Component& component : components) directory += "/" + component.entry;
    entries = file_system.list_directory(directory.empty() ? "/" : directory);
    std::sort(entries.begin(), entries.end());
    return entries;
  };
  std::size_t counted = 3;
  const std::vector<std::string> parts = split(name, separator);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    const std::size_t separator_length = last ? 0 : 1;
    if (part == ".") continue;
    if (part.empty()) {
      // Two separators in a row: ".." takes the second back with the
      // component before it.
      if (!components.empty()) components.back().counted += separator_length;
      counted += separator_length;
    } else if (part == "..") {
      if (!components.empty()) {
        counted -= components.back().counted;
        components.pop_back();
      } else if (!folders.empty()) {
        folders.pop_back();
      } else {
        return failure::kBadFileName;
      }
    } else {
      const std::vector<std::string> entries = entries_here();
      if (const auto named = named_as_typed(entries, part)) {
        components.push_back({*named, part.size() + separator_length});
      } else {
        const auto shape = shaped(part, last);
        if (const int* failure = std::get_if<int>(&shape)) return *failure;
        const std::string& text = std::get<std::string>(shape);
        auto [entry, by_likeness] = matched_by_shape(entries, text);
        if (save && last && by_likeness) entry = lowered(without_dot(text));
        components.push_back({entry, text.size() + separator_length});
      }
      counted += components.back().counted;
    }
    if (counted > files::kMaxPathLength) return failure::kBadFileName;
  }
  if (drive != 'C') return failure::kPathNotFound;
  for (const Component& component : components) folders.push_back(component.entry);
  return folders;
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
    std::string piece;
    if (in.number(0, 3) == 0) {
      piece = static_cast<char>(in.byte());
    } else {
      piece = kPieces[in.number(0, kPieces.size() - 1)];
    }
    // Now and then many times over, for long names and deep paths.
    const std::size_t times = in.number(0, 7) == 0 ? in.number(1, 150) : 1;
    for (std::size_t t = 0; t < times; ++t) out += piece;
  }
  return out;
}

// An entry name as a host directory may hold it: no slash, no NUL, at most
// 255 bytes.
std::string entry_name(FuzzInput& in) {
  std::string name = piece_string(in, in.number(1, 3));
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  if (name.size() > 255) name.resize(255);
  if (name == "." || name == "..") name = "x";
  return name;
}

constexpr std::size_t kLongestWorkingDirectory = 4096;

void run(FuzzInput& in) {
  MemoryFileSystem file_system;
  std::string working_directory = "/work";
  if (in.flag()) {
    working_directory.clear();
    const std::size_t depth = in.number(0, 40);
    for (std::size_t i = 0; i < depth; ++i) {
      const std::string name = entry_name(in);
      if (working_directory.size() + 1 + name.size() > kLongestWorkingDirectory) break;
      working_directory += "/" + name;
    }
    if (working_directory.empty()) working_directory = "/";
  }
  file_system.add_directory(working_directory);
  file_system.set_working_directory(working_directory);
  const std::string base = working_directory == "/" ? "" : working_directory;
  const std::size_t entries = in.number(0, 8);
  for (std::size_t i = 0; i < entries; ++i) {
    // In the working directory, at the root, or in a folder made before.
    std::string where = in.flag() ? base : "";
    if (in.number(0, 2) == 0) where += "/" + entry_name(in);
    const std::string path = where + "/" + entry_name(in);
    if (in.flag()) {
      file_system.add_directory(path);
    } else {
      file_system.add_file(path, "");
    }
  }
  const std::string name = piece_string(in, in.number(0, 12));
  const bool save = in.flag();

  Outcome outcome;
  try {
    const files::HostPath resolved =
        files::host_path(name, file_system, save ? files::Mode::Write : files::Mode::Read);
    const std::string& host = resolved.path;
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
  FUZZ_EXPECT(file_system.open_handles() == 0, "nothing is opened");

  const Outcome expected = expected_outcome(name, working_directory, file_system, save);
  FUZZ_EXPECT(outcome == expected, "the name reaches the path its rules give",
              std::string(save ? "saving" : "reading") + " name \"" + printable(name.substr(0, 300)) + "\" (" + std::to_string(name.size()) +
                  " bytes) in " + printable(working_directory.substr(0, 300)) + " (" +
                  std::to_string(working_directory.size()) + " bytes)\ngives " +
                  printable(describe(outcome)) + "\nexpected " + printable(describe(expected)));
}

}  // namespace
}  // namespace mero::fuzz

FUZZ_TARGET(mero::fuzz::run)

#include "failure/source_files.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace mero {
namespace {

// Append new files at the end: a file's number is its place in this list, and
// reordering would change the locations that reports already printed.
constexpr std::array<std::string_view, 22> kSourceFiles = {
    "src/text/text.cpp",
    "src/text/text.h",
    "src/cipher/transform.cpp",
    "src/dialogue/dialogue.cpp",
    "src/dialogue/passkey.cpp",
    "src/dialogue/console.cpp",
    "src/dialogue/line_editor.cpp",
    "src/dialogue/item_rules.cpp",
    "src/files/path.cpp",
    "src/files/open_file.cpp",
    "src/files/file_layer.cpp",  // gone; its number stays taken
    "src/files/file_items.cpp",
    "src/files/branches.cpp",  // gone; its number stays taken
    "src/files/posix_file_system.cpp",  // gone; its number stays taken
    "src/host/linux_host.cpp",
    "src/main.cpp",
    "src/dialogue/ending.cpp",
    "src/files/host_path.cpp",
    "src/host/run_end.cpp",
    "src/files/text_files.cpp",
    "src/filter/secret_line.cpp",
    "src/cipher/prepared_transform.cpp",
};

constexpr int kFirstUnlisted = 0x8000;

bool ends_with_path(std::string_view path, std::string_view suffix) {
  if (path.size() < suffix.size()) return false;
  if (path.substr(path.size() - suffix.size()) != suffix) return false;
  return path.size() == suffix.size() || path[path.size() - suffix.size() - 1] == '/';
}

// The path from its last "src/" folder on, so that where the checkout lies
// does not matter; the whole path when it has no such folder.
std::string_view from_source_root(std::string_view path) {
  for (std::size_t at = path.rfind("src/"); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : path.rfind("src/", at - 1)) {
    if (at == 0 || path[at - 1] == '/') return path.substr(at);
  }
  return path;
}

// A file missing from the list still gets a number that is the same in every
// build and, all but surely, differs from other files': a hash of its path.
int unlisted_number(std::string_view path) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : from_source_root(path)) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return kFirstUnlisted + static_cast<int>(hash % kFirstUnlisted);
}

}  // namespace

int source_file_number(const char* path) {
  for (std::size_t i = 0; i < kSourceFiles.size(); ++i) {
    if (ends_with_path(path, kSourceFiles[i])) return static_cast<int>(i) + 1;
  }
  return unlisted_number(path);
}

bool is_listed_source_file(const char* path) { return source_file_number(path) < kFirstUnlisted; }

}  // namespace mero

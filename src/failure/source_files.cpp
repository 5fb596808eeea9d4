#include "failure/source_files.h"

#include <array>
#include <string_view>

namespace mero {
namespace {

// Append new files at the end: a file's number is its place in this list, and
// reordering would change the locations that reports already printed.
constexpr std::array<std::string_view, 16> kSourceFiles = {
    "src/text/text.cpp",
    "src/text/text.h",
    "src/cipher/transform.cpp",
    "src/dialogue/dialogue.cpp",
    "src/dialogue/passkey.cpp",
    "src/dialogue/console.cpp",
    "src/dialogue/line_editor.cpp",
    "src/dialogue/items.cpp",
    "src/files/path.cpp",
    "src/files/open_file.cpp",
    "src/files/file_layer.cpp",
    "src/files/items.cpp",
    "src/files/branches.cpp",
    "src/files/posix_file_system.cpp",
    "src/terminal/host.cpp",
    "src/main.cpp",
};

bool ends_with_path(std::string_view path, std::string_view suffix) {
  if (path.size() < suffix.size()) return false;
  if (path.substr(path.size() - suffix.size()) != suffix) return false;
  return path.size() == suffix.size() || path[path.size() - suffix.size() - 1] == '/';
}

}  // namespace

int source_file_number(const char* path) {
  for (std::size_t i = 0; i < kSourceFiles.size(); ++i) {
    if (ends_with_path(path, kSourceFiles[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace mero

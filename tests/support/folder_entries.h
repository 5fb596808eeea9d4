#pragma once
// folder_entries: the names in a folder, sorted, to tell that a run left it
// as it was.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace mero {

inline std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mero

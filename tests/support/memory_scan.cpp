#include "support/memory_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace mero {
namespace {

struct Region {
  std::uint64_t start;
  std::uint64_t end;
  std::string name;
};

constexpr std::uint64_t kLargestRegion = std::uint64_t{1} << 30;

// Read-only mappings of files hold only what was in the files.
std::vector<Region> writable_regions(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<Region> regions;
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, name;
    fields >> range >> perms >> offset >> device >> inode;
    std::getline(fields >> std::ws, name);
    if (perms.size() < 2 || perms[0] != 'r') continue;
    if (perms[1] != 'w' && !name.empty() && name[0] != '[') continue;
    if (name == "[vvar]" || name == "[vsyscall]") continue;
    const std::size_t dash = range.find('-');
    const Region region{std::stoull(range.substr(0, dash), nullptr, 16),
                        std::stoull(range.substr(dash + 1), nullptr, 16), name};
    // A sanitizer build reserves terabytes of shadow memory that only
    // describes the program's memory: too big to read, and no copy of it.
    if (region.end - region.start > kLargestRegion) continue;
    regions.push_back(region);
  }
  return regions;
}

}  // namespace

std::vector<MemoryFind> find_in_memory(pid_t pid, const std::vector<std::string>& needles,
                                       bool& readable) {
  const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  readable = mem >= 0;
  if (!readable) return {};
  std::size_t longest = 1;
  for (const std::string& needle : needles) longest = std::max(longest, needle.size());
  std::vector<MemoryFind> found;
  std::size_t bytes_read = 0;
  // Read in chunks that overlap by the longest needle less one, so that a
  // needle across two chunks is seen, once.
  constexpr std::uint64_t kChunk = 1 << 20;
  const std::uint64_t overlap = longest - 1;
  std::string bytes;
  for (const Region& region : writable_regions(pid)) {
    for (std::uint64_t at = region.start; at < region.end; at += kChunk) {
      bytes.assign(std::min(kChunk + overlap, region.end - at), '\0');
      const ssize_t count = pread(mem, bytes.data(), bytes.size(), static_cast<off_t>(at));
      if (count <= 0) break;
      bytes.resize(static_cast<std::size_t>(count));
      bytes_read += bytes.size();
      for (const std::string& needle : needles) {
        for (std::size_t hit = bytes.find(needle); hit != std::string::npos;
             hit = bytes.find(needle, hit + 1)) {
          if (hit >= kChunk) break;  // the next chunk sees it
          found.push_back({needle, at + hit, region.name});
        }
      }
    }
  }
  close(mem);
  readable = bytes_read > 0;
  return found;
}

std::string describe(const std::vector<MemoryFind>& finds) {
  std::ostringstream lines;
  for (const MemoryFind& find : finds) {
    lines << '"' << find.needle << "\" at 0x" << std::hex << find.address << " in " << find.region
          << '\n';
  }
  return lines.str();
}

}  // namespace mero

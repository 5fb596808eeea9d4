/*
 * Looks into another process through /proc, so that a test can tell whether given bytes are still
 * in its memory and whether a page is locked. find_in_memory() takes the regions worth reading
 * from writable_regions() and searches them chunk by chunk; page_locked() goes from address to
 * page frame to the frame's flags. Both report through a bool whether they could look at all,
 * which must be checked before an empty or false result means anything.
 */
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

// 1 GiB; a region of exactly this size is still read.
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
    // Takes the rest of the line, so a path with spaces stays whole; an anonymous region leaves
    // the name empty.
    std::getline(fields >> std::ws, name);
    if (perms.size() < 2 || perms[0] != 'r') continue;
    // Read-only regions stay in when they have no name or a bracketed one such as [stack], as no
    // file accounts for their bytes.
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
  // Starts at 1 so that the overlap is 0, not a wrapped number, when there are no needles.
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
      // Gives up the rest of this region only; the next region is still tried.
      if (count <= 0) break;
      bytes.resize(static_cast<std::size_t>(count));
      bytes_read += bytes.size();
      for (const std::string& needle : needles) {
        for (std::size_t hit = bytes.find(needle); hit != std::string::npos;
             hit = bytes.find(needle, hit + 1)) {
          // With a longest needle of 5 the overlap is 4: a hit at kChunk - 1 lies whole in this
          // chunk, and one at kChunk is position 0 of the next.
          if (hit >= kChunk) break;  // the next chunk sees it
          found.push_back({needle, at + hit, region.name});
        }
      }
    }
  }
  close(mem);
  // Opening alone proves little: when no byte could be read, an empty result must not pass for
  // "not found".
  readable = bytes_read > 0;
  return found;
}

bool page_locked(pid_t pid, std::uint64_t address, bool& known) {
  known = false;
  const auto page_size = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const int pagemap = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
  if (pagemap < 0) return false;
  std::uint64_t entry = 0;
  // One 8-byte entry for each page: with pages of 4096 bytes, address 0x5000 is page 5, at byte
  // 40.
  const auto at = static_cast<off_t>(address / page_size * sizeof entry);
  const bool read_entry = pread(pagemap, &entry, sizeof entry, at) == sizeof entry;
  close(pagemap);
  constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
  // The low 55 bits hold the frame number of a page that is present.
  constexpr std::uint64_t kFrameBits = (std::uint64_t{1} << 55) - 1;
  const std::uint64_t frame = entry & kFrameBits;
  // Without the right to see it the frame reads as 0.
  if (!read_entry || (entry & kPresent) == 0 || frame == 0) return false;
  const int flags_file = open("/proc/kpageflags", O_RDONLY);
  if (flags_file < 0) return false;
  std::uint64_t flags = 0;
  // Only a full read of the flags makes the answer known; the earlier returns leave `known` false.
  known = pread(flags_file, &flags, sizeof flags, static_cast<off_t>(frame * sizeof flags)) ==
          sizeof flags;
  close(flags_file);
  constexpr std::uint64_t kLocked = std::uint64_t{1} << 33;  // KPF_MLOCKED
  return known && (flags & kLocked) != 0;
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

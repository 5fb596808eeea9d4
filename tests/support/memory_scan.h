#pragma once
// find_in_memory: where byte strings lie in the memory of a running program
// that it can write (heap, stacks, anonymous and writable data), where a
// copy of a secret or a text could be.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mero {

struct MemoryFind {
  std::string needle;
  std::uint64_t address;
  std::string region;  // the mapping's name: [heap], [stack], ...
};

// Every place where one of `needles` lies. Sets `readable` to false when the
// memory cannot be read (only root may read that of a program that is not
// dumpable).
std::vector<MemoryFind> find_in_memory(pid_t pid, const std::vector<std::string>& needles,
                                       bool& readable);

// Whether the page at `address` in the memory of `pid` is locked (mlock).
// Sets `known` to false when the system does not say (it takes root to
// read the page flags).
bool page_locked(pid_t pid, std::uint64_t address, bool& known);

// One line per find: the needle, its address and the mapping; empty for none.
std::string describe(const std::vector<MemoryFind>& finds);

}  // namespace mero

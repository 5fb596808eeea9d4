/*
 * Passes memory on to one lock function for the whole program; does nothing while none is set.
 */
#include "text/wiped_string.h"

namespace mero {
namespace {

MemoryLock memory_lock = nullptr;

}  // namespace

void set_memory_lock(MemoryLock lock) noexcept { memory_lock = lock; }

void lock_memory(void* bytes, std::size_t size) noexcept {
  if (memory_lock != nullptr && size > 0) memory_lock(bytes, size);
}

}  // namespace mero

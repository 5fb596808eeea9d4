#include "text/wiped_string.h"

#include <string.h>

namespace mero {
namespace {

MemoryLock memory_lock = nullptr;

}  // namespace

void wipe_bytes(void* bytes, std::size_t size) noexcept {
  if (bytes != nullptr && size > 0) explicit_bzero(bytes, size);
}

void set_memory_lock(MemoryLock lock) noexcept { memory_lock = lock; }

void lock_memory(void* bytes, std::size_t size) noexcept {
  if (memory_lock != nullptr && size > 0) memory_lock(bytes, size);
}

}  // namespace mero

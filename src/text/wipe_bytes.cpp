#include "text/wiped_string.h"

#include <string.h>

namespace mero {

// Alone in its file, so that a test build can put a wipe that does nothing
// in its place and show what the wiping keeps out of memory.
void wipe_bytes(void* bytes, std::size_t size) noexcept {
  if (bytes != nullptr && size > 0) explicit_bzero(bytes, size);
}

}  // namespace mero

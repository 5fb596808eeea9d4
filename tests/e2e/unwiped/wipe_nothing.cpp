// A wipe that does nothing, for the program the secrecy tests count against:
// what its memory holds beyond the wiped program's is what the wiping removes.

#include "text/wiped_string.h"

namespace mero {

void wipe_bytes(void*, std::size_t) noexcept {}

}  // namespace mero

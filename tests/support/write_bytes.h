#pragma once
// write_bytes: writes every byte to a test's descriptor, blocking as long as
// it takes; a descriptor that takes nothing is a broken test, so it throws.

#include <string_view>

namespace mero {

void write_bytes(int fd, std::string_view bytes);

}  // namespace mero

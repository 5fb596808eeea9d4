#pragma once
// write_all: hands bytes to a terminal or a pipe in as few write() calls as
// it takes (one, unless the other side takes only part), dropping quietly
// what a vanished reader or terminal (EIO, EPIPE) can no longer take, and
// what a blocked output cannot take once a terminating signal has come.

#include <string_view>

namespace mero::terminal {

void write_all(int fd, std::string_view bytes);

}  // namespace mero::terminal

#pragma once
// write_all: hands bytes to a terminal or a pipe in as few write() calls as
// it takes (one, unless the other side takes only part), dropping quietly
// what a vanished reader or terminal (EIO, EPIPE) can no longer take, and
// what a blocked output cannot take once a terminating signal or a break
// from outside (SIGINT) has come.

#include <string_view>

namespace mero::terminal {

void write_all(int fd, std::string_view bytes);

// From now on the waits for room also watch `fd`, which becomes readable once
// a terminating signal or SIGINT has come and stays so: the output then
// takes only what it has room for. -1 (the start) watches nothing.
void watch_for_ending(int fd);

// Called by the handler of a terminating signal or SIGINT
// (async-signal-safe): from then on a write waits for room before it is
// tried, so that none blocks.
void note_ending() noexcept;

}  // namespace mero::terminal

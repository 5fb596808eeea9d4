#pragma once
// write_all: hands bytes to a terminal or a pipe in as few write() calls as
// it takes (one, unless the other side takes only part). What a blocked
// output cannot take once a terminating signal or a break from outside
// (SIGINT) has come is dropped; what the output refuses (a vanished reader
// or terminal, a full disk) is dropped too, and the refusal given back for
// the caller to judge.

#include <string_view>

namespace mero::terminal {

// 0 when every byte went out or the run is ending, else the errno value of
// the refusal.
int write_all(int fd, std::string_view bytes);

// From now on the waits for room also watch `fd`, which becomes readable once
// a terminating signal or SIGINT has come and stays so: the output then
// takes only what it has room for. -1 (the start) watches nothing.
void watch_for_ending(int fd);

// Called by the handler of a terminating signal or SIGINT
// (async-signal-safe): from then on a write waits for room before it is
// tried, so that none blocks.
void note_ending() noexcept;

}  // namespace mero::terminal

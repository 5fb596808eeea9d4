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

// The waits for room also watch the run's ending (os/ending.h): once it has
// come, the output takes only what it has room for, and every write waits
// for room before it is tried, so that none blocks.

}  // namespace mero::terminal

#pragma once
// What a running program is doing, read from /proc: whether it waits for
// input. Shared by the tests and the editing benchmark, so it needs no gtest.

#include <sys/types.h>

namespace mero {

// The state letter of process `pid` ('S' asleep, 'T' stopped), '?' when it
// cannot be read.
char process_state(pid_t pid);

// Whether process `pid` is blocked waiting for input with no time limit: in
// read(), or in poll/select with an endless wait. A wait with a time limit
// (such as the short one after a lone Esc) does not count. Where the wait
// cannot be seen (not root), being asleep counts.
bool waits_for_input(pid_t pid);

}  // namespace mero

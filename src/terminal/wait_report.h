#pragma once
// The wait report: a hook for the end-to-end tests, which must know when the
// program has nothing left to do but wait. Its /proc files are closed even to
// its own user (it is not dumpable), so it says so itself, when asked to.
//
// Off unless the environment at start holds MERO_WAIT_REPORT=N, where N (3 or
// more) is a socket descriptor that the starting process passed on; anything
// else leaves it off. When on, each wait with no time limit sends one byte as
// it begins (a Wait letter) and one as it ends ('.'), and so do each write
// to the output, which waits while the output has no room, and the start's
// short wait for a terminal's size. Nothing else is ever sent: no key, no
// text, no name. A send never blocks and never raises SIGPIPE, and one that
// fails turns the report off for the rest of the run. The descriptor is one
// the caller already holds, so the report gives it nothing it could not see
// itself; the program's behaviour is the same whether it is on or off.

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>

namespace mero::terminal {

// What a reported wait waits for.
enum class Wait : char {
  Keys = 'k',    // a key (or a signal)
  File = 'f',    // a file that has nothing to read or no room yet
  Output = 'o',  // room on the terminal or pipe that takes the output
  Size = 's',    // a terminal of 0x0 at start getting its size (SIGWINCH)
};

// Reads the switch. Called at start, before the run opens any descriptor of
// its own, so that N cannot name one of them.
void open_wait_report();

// poll(), with the wait reported when it has no time limit (`timeout_ms` < 0).
// Keeps poll's result and errno.
int reported_poll(Wait wait, pollfd* fds, nfds_t count, int timeout_ms);

// write(), reported as a wait: on an output without room it blocks until
// there is some. Keeps write's result and errno.
ssize_t reported_write(Wait wait, int fd, const void* bytes, std::size_t size);

// read(), reported as a wait: on a pipe or terminal with nothing to read it
// blocks until something comes. Keeps read's result and errno.
ssize_t reported_read(Wait wait, int fd, void* into, std::size_t room);

// sigtimedwait(), always reported (it is the wait for a terminal's size).
// Keeps its result and errno.
int reported_sigtimedwait(Wait wait, const sigset_t* signals, const timespec* timeout);

}  // namespace mero::terminal

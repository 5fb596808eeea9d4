#pragma once
// Whether a LF written to a terminal also brings its cursor back to column 1:
// the terminal's output processing turns each LF into CR LF.

namespace mero::terminal {

// Read from the termios of `fd` now (OPOST and ONLCR both set); false when
// `fd` is no terminal or its modes cannot be read.
bool line_feed_returns(int fd);

// The bytes that end a line on such a terminal, and on one whose LF only
// moves down.
inline const char* line_end_for(bool line_feed_returns) { return line_feed_returns ? "\n" : "\r\n"; }

}  // namespace mero::terminal

#pragma once
// Whether a LF written to a terminal also brings its cursor back to column 1:
// the terminal's output processing turns each LF into CR LF.

namespace mero::terminal {

// Read from the termios of `fd` now (OPOST and ONLCR both set); false when
// `fd` is no terminal or its modes cannot be read.
bool line_feed_returns(int fd);

}  // namespace mero::terminal

#pragma once
// Modes: a terminal's modes as the system keeps them (termios), held whole
// so that they can be given back exactly, and the few readings of them the
// program makes.

#include <termios.h>

namespace mero::os {

using Modes = termios;

// The raw form of `found`: no echo, line editing, signal keys or flow
// control, CR and LF as typed, 8-bit input, one byte a read; output
// processing as found.
Modes raw_from(const Modes& found);

// Whether a LF written to the terminal also returns its cursor to column 1
// (OPOST and ONLCR both set).
bool line_feed_returns(const Modes& modes);

// Whether the terminal made the Enter key's CR a LF in what was typed under
// these modes.
bool enter_becomes_lf(const Modes& modes);

}  // namespace mero::os

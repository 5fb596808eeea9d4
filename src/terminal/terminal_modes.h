#pragma once
// The terminal's input modes that a dialogue runs in: the bytes that take
// them with the first frame (and again after a stop) and give them back at
// every end, the fatal signals' end included.

#include <string_view>

namespace mero::terminal {

// Keypad transmit mode: cursor keys in application mode (DECCKM) and the
// keypad too (DECKPAM), as terminfo's smkx and rmkx (some terminals, st,
// send editing keys as screen functions until it is on); and bracketed
// paste, in which the terminal marks where a paste begins and ends.
inline constexpr std::string_view kModesTaken = "\x1b[?1h\x1b=\x1b[?2004h";
inline constexpr std::string_view kModesGivenBack = "\x1b[?2004l\x1b[?1l\x1b>";

}  // namespace mero::terminal

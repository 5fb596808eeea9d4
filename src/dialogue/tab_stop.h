#pragma once
// The tab stop: a Tab, printed on the screen or typed into a line, moves on
// to the next multiple of this many columns.

namespace mero {

inline constexpr int kTabStop = 8;

}  // namespace mero

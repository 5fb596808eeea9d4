#pragma once
// ExpectedScreen: what a terminal must show after an edit, every cell and
// the cursor, made without the program: the screen at the start of the line
// with the edited line laid over it, or the dialogue's result screen. The
// bench compares it with what libvterm makes of the program's output.

#include <string>
#include <string_view>
#include <vector>

#include "pty_program.h"

namespace mero {
class VtermScreen;
}

namespace mero::bench {

struct ExpectedScreen {
  std::vector<std::vector<std::string>> cells;  // by row, then column: the glyph, " " for blank
  int cursor_row = 1;
  int cursor_column = 1;
};

// What the terminal shows now.
ExpectedScreen snapshot(const VtermScreen& screen);

// `start` with `line` laid from its cursor on, over the right edge onto the
// next rows, blank behind it; the cursor at `cursor` characters into it.
ExpectedScreen with_line(const ExpectedScreen& start, std::string_view line, std::size_t cursor);

// The dialogue's screen after an encoded text: the result over as many rows
// as it takes, an empty row, "Save to file? Y/N" and the "?" the answer
// follows, scrolled up to the row above the last when longer; then the
// first `width` columns of it (a terminal narrower than the console).
ExpectedScreen result_screen(Size console, std::string_view result, int width);

// "" when `screen` shows `expected`; otherwise the first difference.
std::string differences(const VtermScreen& screen, const ExpectedScreen& expected);

}  // namespace mero::bench

#pragma once
// ConsoleGrid: the console's screen model: what writing a text or output
// bytes does to the Screen's grid, its cursor (with the pending wrap state)
// and its viewport. The display hears the glyph runs, bells, line ends and
// the output bytes as written.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogue/display.h"
#include "dialogue/screen.h"

namespace mero {

class ConsoleGrid {
 public:
  ConsoleGrid(Screen& screen, Display display) : screen_(screen), display_(display) {}

  // Blank screen, cursor to row 1, column 1.
  void clear();
  // Acts on the control codes of `text` and shows every other byte as a glyph.
  void write_text(std::string_view text);
  // Output bytes: CR to column 1, LF one row down in the same column
  // (scrolling at the bottom of the viewport), every other byte a glyph.
  void write_output(std::string_view bytes);
  // A line end that the program writes (the transcript sees it; a wrap at
  // the right edge does not).
  void line_end();
  // The fit rule: a text of `length` that does not fit in the room left on
  // the row starts on the next one, unless the cursor is in column 1.
  void fit(std::size_t length);

 private:
  // To column 1 of the next row, scrolling the viewport at its bottom.
  void new_line();
  void put_glyph(std::uint8_t byte);
  std::size_t tab();  // gives the number of blanks written
  void move_cursor(std::uint8_t code);

  Screen& screen_;
  Display display_;
};

}  // namespace mero

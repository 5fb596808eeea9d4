#pragma once
// Where the characters of a line land on rows of a given width, one cell
// each, wrapping at the last column: the one rule for the console's glyphs,
// the dialogue's line on the grid and the filter's masked line.

#include <cstddef>

namespace mero {

struct LinePlace {
  std::size_t row;     // from 0, the line's first row
  std::size_t column;  // from 0
};

// The cell of character `index` of a line whose first character stands
// `offset` cells into its first row.
constexpr LinePlace line_place(std::size_t index, std::size_t width, std::size_t offset = 0) {
  return {(offset + index) / width, (offset + index) % width};
}

// The row of a line's last character (0 for an empty line).
constexpr std::size_t last_line_row(std::size_t length, std::size_t width) {
  return length == 0 ? 0 : line_place(length - 1, width).row;
}

}  // namespace mero

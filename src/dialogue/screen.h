#pragma once
// Screen: the console's grid of character cells (one code-page byte each),
// the visible cursor and its shape. The console model changes it; a display
// shows it. It also notes clears and viewport scrolls since a display last
// looked, so that a display can send a clear or a scroll instead of cells.

#include <cstdint>
#include <vector>

namespace mero {

enum class CursorShape : std::uint8_t { Overwrite, Insert };

class Screen {
 public:
  static constexpr std::uint8_t kBlank = ' ';

  // What happened to the grid since take_events was last called. Scrolls
  // counted are those of the text viewport (rows 1 to height - 1) after the
  // last clear.
  struct Events {
    bool cleared = false;
    int scrolled = 0;
  };

  Screen(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Cells are addressed 1-based: row 1..height, column 1..width.
  std::uint8_t cell(int row, int column) const { return cells_[index(row, column)]; }
  void put(int row, int column, std::uint8_t byte) { cells_[index(row, column)] = byte; }

  // Every cell blank.
  void clear();
  // Rows 1..height-1 move up one; row height-1 becomes blank; the last row stays.
  void scroll_viewport();

  // The visible cursor, always on the grid (1..height, 1..width).
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void set_cursor(int row, int column);
  CursorShape cursor_shape() const { return shape_; }
  void set_cursor_shape(CursorShape shape) { shape_ = shape; }

  Events take_events();

 private:
  int index(int row, int column) const { return (row - 1) * width_ + (column - 1); }

  int width_;
  int height_;
  std::vector<std::uint8_t> cells_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  CursorShape shape_ = CursorShape::Overwrite;
  Events events_;
};

}  // namespace mero

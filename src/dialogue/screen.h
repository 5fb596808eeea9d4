#pragma once
// Screen: the console's grid of character cells (one code-page byte each),
// its text viewport, and the one cursor with its shape. The console model
// changes it; a display shows it. It also notes clears, viewport scrolls and
// the rows written since a display last looked, so that a display can send a
// clear or a scroll instead of cells and compares only the rows marked.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace mero {

enum class CursorShape : std::uint8_t { Overwrite, Insert };

class Screen {
 public:
  static constexpr std::uint8_t kBlank = ' ';

  // What happened to the grid since the events were last taken. Scrolls
  // counted are those of the text viewport after the last clear. A row is
  // marked when any cell of it was written, cleared or scrolled; a row not
  // marked holds what it held then. The rows marked are also listed, so that
  // a display finds them in the time of their number, not of the screen's.
  struct Events {
    bool cleared = false;
    int scrolled = 0;
    std::vector<bool> marked;  // by row, from row 1
    std::vector<int> rows;     // the rows marked, each once, in the order marked
  };

  // Where the cursor stands. Its column runs to width + 1: after a glyph in
  // the last column the cursor waits behind it (the pending wrap state) and
  // the next glyph goes to column 1 of the next row.
  struct Cursor {
    int row = 1;
    int column = 1;
  };

  Screen(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // The text viewport: rows view_top() to view_bottom(), all but the last
  // row. The last row is outside it and only ever written on purpose.
  int view_top() const { return 1; }
  int view_bottom() const { return std::max(1, height_ - 1); }

  // Cells are addressed 1-based: row 1..height, column 1..width.
  std::uint8_t cell(int row, int column) const { return cells_[index(row, column)]; }
  void put(int row, int column, std::uint8_t byte) {
    cells_[index(row, column)] = byte;
    mark_row(row);
  }
  // The cells of a row, column 1 first.
  std::span<const std::uint8_t> row(int row) const {
    return std::span(cells_).subspan(index(row, 1), static_cast<std::size_t>(width_));
  }
  // The same to write whole: the row is marked once.
  std::span<std::uint8_t> row_to_write(int row) {
    mark_row(row);
    return std::span(cells_).subspan(index(row, 1), static_cast<std::size_t>(width_));
  }
  bool row_marked(int row) const { return events_.marked[static_cast<std::size_t>(row - 1)]; }

  // Every cell blank.
  void clear();
  // The viewport's rows move up one; its last row becomes blank; the last
  // row of the screen stays.
  void scroll_viewport();

  Cursor cursor() const { return cursor_; }
  // Row clamped to 1..height, column to 1..width + 1.
  void set_cursor(int row, int column);
  bool wrap_pending() const { return cursor_.column > width_; }
  // Where the cursor is seen, always on the grid: in the pending wrap state
  // on the last column.
  int cursor_row() const { return cursor_.row; }
  int cursor_column() const { return std::min(cursor_.column, width_); }
  CursorShape cursor_shape() const { return shape_; }
  void set_cursor_shape(CursorShape shape) { shape_ = shape; }

  // Hands the events over to `into` and starts noting anew. The marks'
  // room is passed back and forth, so taking events allocates nothing, and
  // only the rows listed in what comes back are unmarked.
  void take_events(Events& into);

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column - 1);
  }
  void mark_row(int row) {
    if (events_.marked[static_cast<std::size_t>(row - 1)]) return;
    events_.marked[static_cast<std::size_t>(row - 1)] = true;
    events_.rows.push_back(row);
  }
  void mark_rows(int first, int last);

  int width_;
  int height_;
  std::vector<std::uint8_t> cells_;
  Cursor cursor_;
  CursorShape shape_ = CursorShape::Overwrite;
  Events events_;
};

}  // namespace mero

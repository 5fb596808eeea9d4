/*
 * Builds grids of cell strings that stand for a terminal's screen and checks a live VtermScreen
 * against them. A copy of the live screen can serve as the start that an edited line is laid over,
 * while the dialogue's screen is built up from blanks. Either kind then goes to the comparison,
 * which reads the screen cell by cell. Grids are indexed from 0, but cursor positions and
 * cell_text count from 1, hence the shifts by one.
 */
#include "expected_screen.h"

#include <algorithm>

#include "support/vterm_screen.h"

namespace mero::bench {
namespace {

std::vector<std::vector<std::string>> blank(int width, int height) {
  return std::vector<std::vector<std::string>>(
      static_cast<std::size_t>(height), std::vector<std::string>(static_cast<std::size_t>(width), " "));
}

}  // namespace

ExpectedScreen snapshot(const VtermScreen& screen) {
  ExpectedScreen shown{blank(screen.cols(), screen.rows()), screen.cursor_row(),
                       screen.cursor_column()};
  for (int r = 1; r <= screen.rows(); ++r) {
    for (int c = 1; c <= screen.cols(); ++c) {
      shown.cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] =
          screen.cell_text(r, c);
    }
  }
  return shown;
}

ExpectedScreen with_line(const ExpectedScreen& start, std::string_view line, std::size_t cursor) {
  ExpectedScreen expected = start;
  const auto width = static_cast<std::size_t>(start.cells.front().size());
  // The screen is treated as one run of cells, so wrapping is plain division: at width 80, row 2,
  // column 5 is cell 84, and a cursor 76 characters on is cell 160, row 3, column 1.
  const std::size_t origin =
      static_cast<std::size_t>(start.cursor_row - 1) * width +
      static_cast<std::size_t>(start.cursor_column - 1);
  const std::size_t cells = width * expected.cells.size();
  for (std::size_t at = origin; at < cells; ++at) {
    const std::size_t i = at - origin;
    // One byte fills one cell, so `line` must be single-byte text; what runs past the last cell is
    // dropped, not scrolled.
    expected.cells[at / width][at % width] = i < line.size() ? std::string(1, line[i]) : " ";
  }
  const std::size_t place = origin + cursor;
  expected.cursor_row = static_cast<int>(place / width) + 1;
  expected.cursor_column = static_cast<int>(place % width) + 1;
  return expected;
}

ExpectedScreen result_screen(Size console, std::string_view result, int width) {
  const auto columns = static_cast<std::size_t>(console.width);
  std::vector<std::string> rows;
  // Rows break at the console's width, not at `width`: 200 characters on 80 columns give 80, 80
  // and 40.
  for (std::size_t at = 0; at < result.size(); at += columns) {
    rows.emplace_back(result.substr(at, columns));
  }
  rows.insert(rows.end(), {"", "Save to file? Y/N", "?"});
  const auto viewport = static_cast<std::size_t>(console.height - 1);
  // With height 25 the viewport is 24, so 33 rows lose their first 9.
  if (rows.size() > viewport) rows.erase(rows.begin(), rows.end() - static_cast<long>(viewport));
  // Taken after the trimming, the row count is also the 1-based row of the "?".
  ExpectedScreen expected{blank(width, console.height), static_cast<int>(rows.size()), 3};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size() && c < static_cast<std::size_t>(width); ++c) {
      expected.cells[r][c] = std::string(1, rows[r][c]);
    }
  }
  return expected;
}

std::string differences(const VtermScreen& screen, const ExpectedScreen& expected) {
  const auto rows = static_cast<int>(expected.cells.size());
  const auto columns = static_cast<int>(expected.cells.front().size());
  // Must come first: the loops below index both screens by the expected size.
  if (screen.rows() != rows || screen.cols() != columns) return "a terminal of another size";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) {
      const std::string& want =
          expected.cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
      if (screen.cell_text(r, c) != want) {
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " shows \"" +
               screen.cell_text(r, c) + "\", not \"" + want + "\"";
      }
    }
  }
  if (screen.cursor_row() != expected.cursor_row ||
      screen.cursor_column() != expected.cursor_column) {
    return "the cursor at " + std::to_string(screen.cursor_row()) + "," +
           std::to_string(screen.cursor_column()) + ", not " +
           std::to_string(expected.cursor_row) + "," + std::to_string(expected.cursor_column);
  }
  return "";
}

}  // namespace mero::bench

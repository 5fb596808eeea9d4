/*
 * Copies each screen shown, and turns rows of cells into plain text to compare.
 */
#include "support/fake_display.h"

namespace mero {

void RecordingDisplay::show(Screen& screen) {
  shown_ = screen;
  ++shows_;
}

std::string RecordingDisplay::shown_row(int row) const { return screen_row(shown_, row); }

std::string screen_row(const Screen& screen, int row) {
  std::string cells;
  for (int column = 1; column <= screen.width(); ++column) {
    cells += static_cast<char>(screen.cell(row, column));
  }
  // In a blank row npos + 1 wraps to 0, so everything is erased.
  cells.erase(cells.find_last_not_of(' ') + 1);
  return cells;
}

}  // namespace mero

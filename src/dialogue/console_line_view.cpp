#include "dialogue/console_line_view.h"

#include <algorithm>

#include "dialogue/line_place.h"

namespace mero {

ConsoleLineView::ConsoleLineView(Screen& screen, Display& display, Echo echo)
    : screen_(screen),
      display_(display),
      echo_(echo),
      start_row_(screen.cursor().row),
      start_offset_(screen.cursor().column - 1) {
  // Room for the longest line at once: a copy that grew would allocate (and
  // lock) again on the way.
  shown_.reserve(LineBuffer::kMaxLength);
  show_cursor(0, 0);
}

void ConsoleLineView::draw(std::string_view chars, std::size_t cursor, bool insert,
                           std::size_t first_changed, std::size_t old_length) {
  shown_.assign_wiped(chars);
  const std::size_t end = std::max(chars.size(), old_length);
  for (std::size_t i = first_changed; i < end; ++i) {
    const Place at = place(i);
    if (at.row < screen_.view_top()) continue;  // scrolled off the top
    const std::uint8_t byte = i < chars.size() ? glyph(chars[i]) : Screen::kBlank;
    screen_.put(at.row, at.column, byte);
  }
  show_cursor(cursor, chars.size());
  screen_.set_cursor_shape(insert ? CursorShape::Insert : CursorShape::Overwrite);
}

void ConsoleLineView::show_end(std::string_view chars) {
  show_cursor(chars.size(), chars.size());
  screen_.set_cursor_shape(CursorShape::Overwrite);
}

ConsoleLineView::Place ConsoleLineView::place(std::size_t index) {
  const LinePlace cell = line_place(index, static_cast<std::size_t>(screen_.width()),
                                    static_cast<std::size_t>(start_offset_));
  Place at{start_row_ + static_cast<int>(cell.row), static_cast<int>(cell.column) + 1};
  while (at.row > screen_.view_bottom()) {
    screen_.scroll_viewport();
    --start_row_;
    --at.row;
  }
  return at;
}

// The cursor is never left in the pending wrap state: just after the last
// column it stands in column 1 of the next row, where the blank after the
// end of the line is written, scrolling the viewport if need be.
void ConsoleLineView::show_cursor(std::size_t index, std::size_t length) {
  Place at = place(index);
  at.row = std::max(at.row, screen_.view_top());
  const bool wrapped = at.column == 1 && start_offset_ + static_cast<int>(index) > 0;
  if (index == length && wrapped) screen_.put(at.row, at.column, Screen::kBlank);
  screen_.set_cursor(at.row, at.column);
}

// Every character is shown as its glyph, the cell holding the byte itself;
// a masked line shows one '*' per character.
std::uint8_t ConsoleLineView::glyph(char c) const {
  return echo_ == Echo::Masked ? std::uint8_t{'*'} : static_cast<std::uint8_t>(c);
}

}  // namespace mero

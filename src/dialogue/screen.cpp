/*
 * Changes the grid and notes what changed, for a display to collect. Clearing and scrolling mark
 * the rows they touch, and take_events hands the notes over and starts afresh.
 */
#include "dialogue/screen.h"

#include <algorithm>
#include <cstddef>

namespace mero {

Screen::Screen(int width, int height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width * height), kBlank) {
  events_.marked.assign(static_cast<std::size_t>(height), false);
}

void Screen::clear() {
  std::fill(cells_.begin(), cells_.end(), kBlank);
  events_.cleared = true;
  events_.scrolled = 0;
  mark_rows(1, height_);
}

void Screen::scroll_viewport() {
  const int rows = height_ - 1;
  if (rows < 1) return;
  const std::ptrdiff_t stride = width_;
  auto first = cells_.begin();
  // Copying forwards is right for this overlap, as each row lands before its source. With height
  // 25, rows 2 to 24 move to 1 to 23.
  std::copy(first + stride, first + rows * stride, first);
  std::fill(first + (rows - 1) * stride, first + rows * stride, kBlank);
  ++events_.scrolled;
  mark_rows(1, rows);
}

void Screen::set_cursor(int row, int column) {
  cursor_ = {std::clamp(row, 1, height_), std::clamp(column, 1, width_ + 1)};
}

void Screen::take_events(Events& into) {
  into.cleared = events_.cleared;
  into.scrolled = events_.scrolled;
  std::swap(into.marked, events_.marked);
  std::swap(into.rows, events_.rows);
  events_.cleared = false;
  events_.scrolled = 0;
  // A new `into` brings an empty vector, which needs its full size before mark_row can index it.
  // Otherwise the list swapped in names the marks still set.
  if (events_.marked.size() != static_cast<std::size_t>(height_)) {
    events_.marked.assign(static_cast<std::size_t>(height_), false);
  } else {
    for (const int row : events_.rows) events_.marked[static_cast<std::size_t>(row - 1)] = false;
  }
  events_.rows.clear();
}

void Screen::mark_rows(int first, int last) {
  for (int row = first; row <= last; ++row) mark_row(row);
}

}  // namespace mero

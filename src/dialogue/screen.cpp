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
  events_.cleared = false;
  events_.scrolled = 0;
  events_.marked.assign(static_cast<std::size_t>(height_), false);
}

void Screen::mark_rows(int first, int last) {
  std::fill(events_.marked.begin() + first - 1, events_.marked.begin() + last, true);
}

}  // namespace mero

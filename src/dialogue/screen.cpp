#include "dialogue/screen.h"

#include <algorithm>

namespace mero {

Screen::Screen(int width, int height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width * height), kBlank) {}

void Screen::clear() {
  std::fill(cells_.begin(), cells_.end(), kBlank);
  events_.cleared = true;
  events_.scrolled = 0;
}

void Screen::scroll_viewport() {
  const int rows = height_ - 1;
  if (rows < 1) return;
  auto first = cells_.begin();
  std::copy(first + width_, first + rows * width_, first);
  std::fill(first + (rows - 1) * width_, first + rows * width_, kBlank);
  ++events_.scrolled;
}

void Screen::set_cursor(int row, int column) {
  cursor_ = {std::clamp(row, 1, height_), std::clamp(column, 1, width_ + 1)};
}

Screen::Events Screen::take_events() {
  Events events = events_;
  events_ = Events{};
  return events;
}

}  // namespace mero

/*
 * Draws queue bytes in pending_, while row_ tracks where the cursor will stand once they go out.
 * Nothing is written until flush, redraw or leave sends it. Each send first updates sudden_end_.
 */
#include "terminal/masked_line.h"

#include <algorithm>

#include "dialogue/line_place.h"
#include "terminal/write_all.h"

namespace mero::terminal {

void MaskedLine::draw(std::string_view chars, std::size_t cursor, bool, std::size_t,
                      std::size_t old_length) {
  length_ = chars.size();
  cursor_ = cursor;
  put(old_length);
}

void MaskedLine::flush() { send(end_bytes()); }

void MaskedLine::redraw() {
  // Takes the cursor's present row as the answer's first, so nothing moves up.
  row_ = 0;
  put(0);
  flush();
}

void MaskedLine::leave() {
  if (left_) return;
  left_ = true;
  pending_ += end_bytes();
  row_ = 0;
  // The line is already ended here, so a sudden end needs no bytes.
  send("");
}

void MaskedLine::send(std::string_view sudden_end) {
  sudden_end_(sudden_end);
  write_all(fd_, pending_);
  pending_.clear();
}

void MaskedLine::put(std::size_t old_length) {
  left_ = false;
  to_row(0);
  pending_.append(length_, '*');
  const std::size_t end = std::max(length_, old_length);
  // Going from 5 characters to 3, two blanks cover the old stars.
  pending_.append(end - length_, ' ');
  row_ = last_line_row(end, width_);
  // The cursor after the last character stays where writing left it.
  if (cursor_ == end) return;
  const LinePlace cell = line_place(cursor_, width_);
  to_row(cell.row);
  if (cell.column > 0) pending_ += "\x1b[" + std::to_string(cell.column) + "C";
}

std::string MaskedLine::end_bytes() const {
  const std::size_t last = last_line_row(length_, width_);
  // Unsigned: a cursor already below the last row must not wrap the difference.
  const std::size_t below = last > row_ ? last - row_ : 0;
  std::string bytes = below > 0 ? "\x1b[" + std::to_string(below) + "B" : "";
  return bytes.append(line_end_);
}

void MaskedLine::to_row(std::size_t row) {
  pending_ += '\r';
  if (row_ > row) pending_ += "\x1b[" + std::to_string(row_ - row) + "A";
  row_ = row;
}

}  // namespace mero::terminal

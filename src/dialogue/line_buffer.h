#pragma once
// LineBuffer: the line being edited (at most 255 characters), its cursor and
// its insert flag, with the edits the line editor's keys make. No I/O.

#include <cstddef>

#include "text/wiped_string.h"

#include "dialogue/tab_stop.h"

namespace mero {

class LineBuffer {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // The room for the longest line is taken at once and kept by every copy:
  // the line never moves, and no edit allocates (the room is locked memory).
  LineBuffer() { chars_.reserve(kMaxLength); }
  LineBuffer(const LineBuffer& other) : cursor_(other.cursor_), insert_(other.insert_) {
    chars_.reserve(kMaxLength);
    chars_ = other.chars_;
  }
  // Copies into the room this line already has.
  // NOLINTNEXTLINE(cert-oop54-cpp): assign() copes with itself
  LineBuffer& operator=(const LineBuffer& other) {
    chars_.assign_wiped(other.chars_);
    cursor_ = other.cursor_;
    insert_ = other.insert_;
    return *this;
  }

  const WipedString& chars() const { return chars_; }
  std::size_t cursor() const { return cursor_; }
  bool insert() const { return insert_; }
  bool at_end() const { return cursor_ == chars_.size(); }

  // Types `c` at the cursor: over the character there in overwrite mode (or
  // at the end), shifting the rest right in insert mode. Returns false and
  // changes nothing when the line would grow past kMaxLength.
  bool type(unsigned char c);
  // How many blanks a Tab types here: up to the next tab stop (1 to kTabStop).
  std::size_t tab_blanks() const {
    constexpr auto stop = static_cast<std::size_t>(kTabStop);
    return stop - cursor_ % stop;
  }

  // Deletes before the cursor; at position 0 the character under it.
  void backspace();
  void delete_under_cursor();
  void cut_to_end();
  void clear();

  void left();
  // Moves one right; does nothing at the end (Right types a blank there).
  void right();
  void home() { cursor_ = 0; }
  void end() { cursor_ = chars_.size(); }
  // To the first character of the word before the cursor (or position 0).
  void word_left();
  // To the first character of the next word (or the end of the line).
  void word_right();

  void toggle_insert() { insert_ = !insert_; }
  void end_insert() { insert_ = false; }

 private:
  WipedString chars_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

}  // namespace mero

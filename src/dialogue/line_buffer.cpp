/*
 * Carries out the edits on one line of bytes, in place. Each edit leaves the cursor between 0 and
 * the line's length, and the next one relies on that when it indexes the line. Insert mode changes
 * only how a character is typed.
 */
#include "dialogue/line_buffer.h"

namespace mero {
namespace {

// Words are runs of ASCII letters and digits; every other byte separates them.
bool is_word_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool LineBuffer::type(unsigned char c) {
  const char ch = static_cast<char>(c);
  // Overwriting keeps the length, so a full line of 255 still takes characters until the cursor
  // reaches its end.
  if (!insert_ && cursor_ < chars_.size()) {
    chars_[cursor_++] = ch;
    return true;
  }
  if (chars_.size() >= kMaxLength) return false;
  chars_.insert(cursor_++, 1, ch);
  return true;
}

void LineBuffer::backspace() {
  if (cursor_ > 0) {
    chars_.erase_wiped(--cursor_, 1);
  } else if (!chars_.empty()) {
    chars_.erase_wiped(0, 1);
  }
}

void LineBuffer::delete_under_cursor() {
  if (cursor_ < chars_.size()) chars_.erase_wiped(cursor_, 1);
}

void LineBuffer::cut_to_end() { chars_.erase_wiped(cursor_); }

// The room is zeroed too: the line cleared may have been a passphrase.
void LineBuffer::clear() {
  chars_.wipe();
  cursor_ = 0;
}

void LineBuffer::left() {
  if (cursor_ > 0) --cursor_;
}

void LineBuffer::right() {
  if (cursor_ < chars_.size()) ++cursor_;
}

void LineBuffer::word_left() {
  // Reads before the cursor, so both loops test cursor_ > 0 first. In "ab, cd" the cursor goes
  // from 4 to 2, then to 0.
  auto word_before = [this] { return is_word_char(static_cast<unsigned char>(chars_[cursor_ - 1])); };
  while (cursor_ > 0 && !word_before()) --cursor_;
  while (cursor_ > 0 && word_before()) --cursor_;
}

void LineBuffer::word_right() {
  auto word_here = [this] { return is_word_char(static_cast<unsigned char>(chars_[cursor_])); };
  while (cursor_ < chars_.size() && word_here()) ++cursor_;
  while (cursor_ < chars_.size() && !word_here()) ++cursor_;
}

}  // namespace mero

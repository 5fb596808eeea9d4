#pragma once
// Text: the program's string of single-byte characters, 0 to 32767 of them,
// held in the console's code page and never converted. Growing past the limit
// raises "Illegal function call"; running out of memory "Out of string space".
// Its bytes are wiped whenever they are given back (text/wiped_string.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/wiped_string.h"

namespace mero {

class Text {
 public:
  static constexpr std::size_t kMaxLength = 32767;

  Text() noexcept : bytes_(WipedString::Unallocated{}) {}
  // The caller's bytes; raises "Illegal function call" beyond kMaxLength.
  // cppcheck-suppress noExplicitConstructor ; bytes are taken as a Text where one is asked for
  Text(std::string_view bytes, const char* file = __builtin_FILE(), int line = __builtin_LINE());

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  unsigned char operator[](std::size_t index) const {
    return static_cast<unsigned char>(bytes_[index]);
  }
  std::string_view view() const { return bytes_; }
  // A plain copy, which nothing wipes: for the tests, which compare and print
  // texts as strings; never for secrets.
  std::string str() const { return std::string(view()); }

  // Growing a text: failures are reported at the caller's line.
  void append(unsigned char c, const char* file = __builtin_FILE(), int line = __builtin_LINE());
  void append(std::string_view more, const char* file = __builtin_FILE(),
              int line = __builtin_LINE());
  void append(const Text& more, const char* file = __builtin_FILE(),
              int line = __builtin_LINE()) {
    append(more.view(), file, line);
  }
  // Room for `count` more characters, written in place through the pointer
  // it gives: for a producer that knows the most it will give, which then
  // drops back what it did not use. Raises as append does.
  char* extend(std::size_t count, const char* file = __builtin_FILE(), int line = __builtin_LINE());
  // Drops the last `count` characters (all of them when there are fewer).
  void drop_back(std::size_t count);
  void clear() { bytes_.clear(); }
  // Zeroes every byte the text holds or has room for; leaves it empty.
  void wipe() noexcept { bytes_.wipe(); }

  friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

  friend Text lower_case(const Text& text, const char* file, int line);

 private:
  WipedString bytes_;
};

// A copy with "A" to "Z" turned into "a" to "z"; every other byte unchanged.
Text lower_case(const Text& text, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The one-character text at 1-based `position`, empty past the end.
std::string_view symbol_at(const Text& text, std::size_t position);

}  // namespace mero

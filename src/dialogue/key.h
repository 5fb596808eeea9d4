#pragma once
// Key: one key press as the line editor and read_key see it: a character
// (0-255, in the console's code page), a key without a character known by its
// PC scan code, Ctrl-Break, or the end of a redirected standard input.

#include <cstdint>

namespace mero {

struct Key {
  enum class Kind : std::uint8_t { Character, Scan, Break, EndOfInput };

  Kind kind = Kind::Character;
  std::uint8_t code = 0;  // character code or scan code

  static constexpr Key character(std::uint8_t c) { return {Kind::Character, c}; }
  static constexpr Key scan(std::uint8_t s) { return {Kind::Scan, s}; }
  static constexpr Key ctrl_break() { return {Kind::Break, 0}; }
  static constexpr Key end_of_input() { return {Kind::EndOfInput, 0}; }
  // A key the program gives no meaning (an unknown sequence, a character
  // outside the code page): the line editor beeps at it.
  static constexpr Key unknown() { return {Kind::Scan, 0}; }

  bool is_character() const { return kind == Kind::Character; }
  bool is_character(std::uint8_t c) const { return kind == Kind::Character && code == c; }
  bool is_scan(std::uint8_t s) const { return kind == Kind::Scan && code == s; }

  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// PC scan codes of the keys without a character.
namespace scan {
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
}  // namespace scan

}  // namespace mero

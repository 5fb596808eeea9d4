#pragma once
// Key: one key press as the line editor and the key wait see it: a character
// (0-255, in the console's code page), a key without a character known by its
// PC scan code, Ctrl-Break, or the end of a redirected standard input.

#include <array>
#include <cstdint>

#include "text/ascii.h"

namespace mero {

struct Key {
  enum class Kind : std::uint8_t { Character, Scan, Break, EndOfInput };

  Kind kind = Kind::Character;
  std::uint8_t code = 0;  // character code or scan code
  // The paste the key came in, as the keyboard numbers pastes; 0: typed.
  // What does not fit of a paste is refused to its end, whole.
  std::uint8_t paste = 0;

  static constexpr Key character(std::uint8_t c) { return {Kind::Character, c, 0}; }
  // The key a typed byte gives: DEL, which most terminals send for Backspace,
  // is Backspace (Ctrl-H), as the other Backspace byte is.
  static constexpr Key typed(std::uint8_t byte) {
    return character(byte == ascii::kDel ? ascii::kBackspace : byte);
  }
  static constexpr Key scan(std::uint8_t s) { return {Kind::Scan, s, 0}; }
  static constexpr Key ctrl_break() { return {Kind::Break, 0, 0}; }
  static constexpr Key end_of_input() { return {Kind::EndOfInput, 0, 0}; }
  // A key the program gives no meaning (an unknown sequence, a character
  // outside the code page): the line editor beeps at it.
  static constexpr Key unknown() { return {Kind::Scan, 0, 0}; }

  bool is_character() const { return kind == Kind::Character; }
  bool is_character(std::uint8_t c) const { return kind == Kind::Character && code == c; }
  bool is_scan(std::uint8_t s) const { return kind == Kind::Scan && code == s; }

  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// The character Ctrl-C types, at a terminal as from a pipe; the line
// editor's key table takes it as the break. A terminal's keyboard never
// swallows it into a sequence, a string or a paste. SIGINT gives
// Key::ctrl_break() instead.
inline constexpr std::uint8_t kCtrlC = 3;

// PC scan codes of the keys without a character. Runs of codes are named by
// their first key.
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
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift-F1..F10 are 84..93
inline constexpr std::uint8_t kCtrlF1 = 94;   // Ctrl-F1..F10 are 94..103
inline constexpr std::uint8_t kAltF1 = 104;   // Alt-F1..F10 are 104..113
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt-1..Alt-9 are 120..128
inline constexpr std::uint8_t kAlt0 = 129;
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kShiftF12 = 136;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kCtrlF12 = 138;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kAltF12 = 140;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlInsert = 146;
inline constexpr std::uint8_t kCtrlDelete = 147;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPageUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPageDown = 161;
inline constexpr std::uint8_t kAltInsert = 162;
inline constexpr std::uint8_t kAltDelete = 163;

// Alt with a letter, A to Z: the code of the letter's key, which follows the
// rows of the keyboard, not the alphabet.
inline constexpr std::array<std::uint8_t, 26> kAltLetters = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};
}  // namespace scan

}  // namespace mero

#pragma once
// Short makers for the keys a test types: ch() a character key, sc() a key
// known by its PC scan code, ctrl() the character that Ctrl with a key gives,
// pasted() a key that came in a paste;
// Enter and Backspace as the line editor receives them; keys written out
// the same way for failure messages.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "dialogue/key.h"

namespace mero {

// Takes a char literal ('a', '\xE9') or a byte value (0x82) alike.
constexpr Key ch(int byte) { return Key::character(static_cast<std::uint8_t>(byte)); }
constexpr Key sc(std::uint8_t code) { return Key::scan(code); }
// ctrl('B') is 2, ctrl(']') is 29.
constexpr Key ctrl(char c) { return Key::character(static_cast<std::uint8_t>(c & 0x1f)); }

// `key` as it comes in paste number `paste`.
constexpr Key pasted(Key key, std::uint8_t paste = 1) {
  key.paste = paste;
  return key;
}

inline constexpr Key kEnter = Key::character(13);
inline constexpr Key kBackspace = Key::character(8);

// "ch(97) sc(72) break end ": each key as a test would make it.
std::string describe(const std::vector<Key>& keys);
// How gtest prints a Key: as describe() writes it.
void PrintTo(const Key& key, std::ostream* out);

}  // namespace mero

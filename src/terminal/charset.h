#pragma once
// Charset: how the terminal's character set carries the console's code page
// 437: the bytes each cell's glyph goes out as, and what a typed byte above
// 127 stands for. Built once at start (see locale_charset.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace mero::terminal {

// The bytes sent for each console byte's glyph, by byte.
using Glyphs = std::array<std::string, 256>;

// What a typed byte above 127 stands for in a charset of one byte per
// character (or of two, for its first byte).
struct TypedByte {
  enum class Kind : std::uint8_t {
    Character,  // the code page 437 byte `cp437`
    Lacking,    // a character code page 437 has no byte for: a bell
    Lead,       // the first of two bytes of one character, which it lacks
  };
  Kind kind = Kind::Lacking;
  std::uint8_t cp437 = 0;
};
// Indexed by the typed byte less 128.
using TypedBytes = std::array<TypedByte, 128>;

struct Charset {
  Glyphs glyphs;
  // Nothing: typed bytes are UTF-8.
  std::optional<TypedBytes> typed;
};

// The glyphs as UTF-8, and typed bytes read as UTF-8.
const Charset& utf8_charset();

}  // namespace mero::terminal

#pragma once
// Code page 437: the glyph each console byte shows, as UTF-8, and the way
// back from a Unicode character typed at the terminal to its byte.

#include <cstdint>
#include <optional>
#include <string_view>

namespace mero::terminal {

// The UTF-8 of the glyph for `byte`; 0x00 and 0x20 are both a blank " ".
std::string_view cp437_utf8(std::uint8_t byte);

// The byte whose glyph is `codepoint`, if there is one. ASCII 0x20-0x7E map
// to themselves; the glyphs of the control codes map back too (U+263A -> 1).
std::optional<std::uint8_t> cp437_from_codepoint(char32_t codepoint);

// The byte a character typed at the terminal gives. The glyphs that stand
// for control codes (a note for 13, a ring for 9...) give none: typing them
// must not act as Enter or Tab.
std::optional<std::uint8_t> cp437_typed(char32_t codepoint);

// The Unicode character of the glyph for `byte` (U+0020 for 0x00).
char32_t cp437_codepoint(std::uint8_t byte);

}  // namespace mero::terminal

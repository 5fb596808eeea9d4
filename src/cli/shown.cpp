#include "cli/shown.h"

#include <array>
#include <cstdint>

namespace mero::cli {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes` for a
// character from U+00A0 on, or 0: such a character shows as itself, while
// control codes (C0, DEL, C1) and broken bytes could act on the terminal.
std::size_t printable_sequence(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  constexpr std::array<std::uint32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = code < kSmallest[length];
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF || code < 0xA0) return 0;
  return length;
}

}  // namespace

std::string shown(std::string_view argument) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string text;
  while (!argument.empty()) {
    const auto byte = static_cast<std::uint8_t>(argument.front());
    std::size_t taken = 1;
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += argument.front();
    } else if (const std::size_t length = printable_sequence(argument); length > 0) {
      text += argument.substr(0, length);
      taken = length;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0Fu];
    }
    argument.remove_prefix(taken);
  }
  return text;
}

}  // namespace mero::cli

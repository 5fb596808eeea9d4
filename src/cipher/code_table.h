#pragma once
// The symbol code table: every symbol the cipher works on has a code from 1 to
// 74; code 0 marks a character outside the alphabet, which passes through.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mero {

inline constexpr int kSymbolCodes = 74;

// One symbol at a time: the dialogue asks passphrase_code; the other lookups
// are how the tests read the table that every saved file depends on (the
// transform itself uses kCodeArrays below).

// The code of a one-character symbol in the plain alphabet (letters, digits,
// space and ! ' , . / : ; < > ? @); 0 for anything else, the empty symbol too.
int plain_code(std::string_view symbol);

// As plain_code, but "=" stands in for the space and "-" for ",", which are
// not themselves in this alphabet.
int encoded_code(std::string_view symbol);

// The offset a passphrase symbol gives (lower-case letters, space, ! . ?): the
// code of the same plain symbol; no value for anything else.
std::optional<int> passphrase_code(std::string_view symbol);

// The symbol with `code` in the plain or the encoded alphabet; no value for
// every number outside 1 to 74.
std::optional<unsigned char> plain_symbol(int code);
std::optional<unsigned char> encoded_symbol(int code);

// The same table as arrays built at compile time, for loops over a whole
// text: the code of every byte in each alphabet (0 where it has none), and
// the symbol of every code 1 to 74 (entry 0 is not a symbol).
struct CodeArrays {
  using CodeByByte = std::array<std::uint8_t, 256>;
  using SymbolByCode = std::array<unsigned char, kSymbolCodes + 1>;
  CodeByByte plain_codes;
  CodeByByte encoded_codes;
  CodeByByte passphrase_codes;
  SymbolByCode plain_symbols;
  SymbolByCode encoded_symbols;
};
extern const CodeArrays kCodeArrays;

}  // namespace mero

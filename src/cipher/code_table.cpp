#include "cipher/code_table.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace mero {
namespace {

// The plain symbol of each code, from code 1 on. This table is the key of
// every saved file: a text encoded under it decodes only under the same
// table, so it must never change once landed.
constexpr std::string_view kPlainByCode =
    "z V1/Dj58TiR7?HZLAC"
    "W'FwnpqOIxdsUGJ:aKb"
    "eYru42P6h>N3g;cfSoE"
    "Qk,M0@vmXt<9B.ly!";

// The same symbols in reading order, to check the table against.
constexpr std::string_view kPlainAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@";
constexpr std::string_view kPassphraseAlphabet = "abcdefghijklmnopqrstuvwxyz !.?";

// What encoded text writes for the space and for ",", so that it never holds
// either and a saved encoded text reads back as one item.
constexpr unsigned char kEncodedSpace = '=';
constexpr unsigned char kEncodedComma = '-';

using CodeByByte = CodeArrays::CodeByByte;
using SymbolByCode = CodeArrays::SymbolByCode;

constexpr std::size_t byte(char c) { return static_cast<unsigned char>(c); }

constexpr bool is_one_to_one() {
  if (kPlainByCode.size() != kSymbolCodes || kPlainAlphabet.size() != kSymbolCodes) return false;
  for (const char symbol : kPlainAlphabet) {
    std::size_t seen = 0;
    for (const char listed : kPlainByCode) seen += listed == symbol ? 1 : 0;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(is_one_to_one(), "every plain symbol needs exactly one code");

constexpr CodeByByte make_plain_codes() {
  CodeByByte codes{};
  for (std::size_t i = 0; i < kPlainByCode.size(); ++i) {
    codes[byte(kPlainByCode[i])] = static_cast<std::uint8_t>(i + 1);
  }
  return codes;
}
constexpr CodeByByte kPlainCodes = make_plain_codes();

constexpr CodeByByte make_encoded_codes() {
  CodeByByte codes = kPlainCodes;
  codes[kEncodedSpace] = codes[byte(' ')];
  codes[kEncodedComma] = codes[byte(',')];
  codes[byte(' ')] = 0;
  codes[byte(',')] = 0;
  return codes;
}
constexpr CodeByByte kEncodedCodes = make_encoded_codes();

constexpr CodeByByte make_passphrase_codes() {
  CodeByByte codes{};
  for (const char symbol : kPassphraseAlphabet) codes[byte(symbol)] = kPlainCodes[byte(symbol)];
  return codes;
}
constexpr CodeByByte kPassphraseCodes = make_passphrase_codes();

constexpr SymbolByCode make_plain_symbols() {
  SymbolByCode symbols{};
  for (std::size_t i = 0; i < kPlainByCode.size(); ++i) {
    symbols[i + 1] = static_cast<unsigned char>(kPlainByCode[i]);
  }
  return symbols;
}
constexpr SymbolByCode kPlainSymbols = make_plain_symbols();

constexpr SymbolByCode make_encoded_symbols() {
  SymbolByCode symbols = kPlainSymbols;
  symbols[kPlainCodes[byte(' ')]] = kEncodedSpace;
  symbols[kPlainCodes[byte(',')]] = kEncodedComma;
  return symbols;
}
constexpr SymbolByCode kEncodedSymbols = make_encoded_symbols();

int code_in(const CodeByByte& codes, std::string_view symbol) {
  return symbol.size() == 1 ? codes[byte(symbol[0])] : 0;
}

std::optional<unsigned char> symbol_in(const SymbolByCode& symbols, int code) {
  if (code < 1 || code > kSymbolCodes) return std::nullopt;
  return symbols[static_cast<std::size_t>(code)];
}

}  // namespace

constexpr CodeArrays kCodeArrays = {kPlainCodes, kEncodedCodes, kPassphraseCodes, kPlainSymbols,
                                    kEncodedSymbols};

int plain_code(std::string_view symbol) { return code_in(kPlainCodes, symbol); }

int encoded_code(std::string_view symbol) { return code_in(kEncodedCodes, symbol); }

std::optional<int> passphrase_code(std::string_view symbol) {
  const int code = code_in(kPassphraseCodes, symbol);
  if (code == 0) return std::nullopt;
  return code;
}

std::optional<unsigned char> plain_symbol(int code) { return symbol_in(kPlainSymbols, code); }

std::optional<unsigned char> encoded_symbol(int code) { return symbol_in(kEncodedSymbols, code); }

}  // namespace mero

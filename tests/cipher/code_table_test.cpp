/*
 * Checks the symbol tables against alphabets written out here: from code to symbol and back, for
 * each of the 256 byte values, and for codes and strings outside the tables. The encoded alphabet
 * is tested as the plain one with two symbols exchanged.
 */
#include "cipher/code_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace mero {
namespace {

const std::string kPlainAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@";
const std::string kPassphraseAlphabet = "abcdefghijklmnopqrstuvwxyz !.?";

std::string one(int byte) { return std::string(1, static_cast<char>(byte)); }

TEST(CodeTable, GivesEachPlainSymbolItsOwnCodeFromOneTo74) {
  std::set<unsigned char> symbols;
  for (int code = 1; code <= kSymbolCodes; ++code) {
    const auto symbol = plain_symbol(code);
    ASSERT_TRUE(symbol.has_value()) << code;
    EXPECT_EQ(plain_code(one(*symbol)), code) << *symbol;
    symbols.insert(*symbol);
  }
  // The round trips prove the codes distinct; this adds that their symbols are exactly the
  // alphabet's 74.
  EXPECT_EQ(symbols, std::set<unsigned char>(kPlainAlphabet.begin(), kPlainAlphabet.end()));
}

TEST(CodeTable, HoldsNoOtherByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const bool plain = kPlainAlphabet.find(static_cast<char>(byte)) != std::string::npos;
    const bool passphrase = kPassphraseAlphabet.find(static_cast<char>(byte)) != std::string::npos;
    // A space has a plain code but no encoded one, and "=" the reverse.
    const bool encoded = (plain && byte != ' ' && byte != ',') || byte == '=' || byte == '-';
    EXPECT_EQ(plain_code(one(byte)) != 0, plain) << byte;
    EXPECT_EQ(encoded_code(one(byte)) != 0, encoded) << byte;
    // No code is an empty optional here, but 0 in the other two lookups.
    EXPECT_EQ(passphrase_code(one(byte)).has_value(), passphrase) << byte;
  }
}

TEST(CodeTable, EncodedAlphabetSwapsInEqualsForSpaceAndMinusForComma) {
  EXPECT_EQ(encoded_code("="), plain_code(" "));
  EXPECT_EQ(encoded_code("-"), plain_code(","));
  EXPECT_EQ(encoded_symbol(plain_code(" ")), '=');
  EXPECT_EQ(encoded_symbol(plain_code(",")), '-');
  for (int code = 1; code <= kSymbolCodes; ++code) {
    const auto symbol = encoded_symbol(code);
    ASSERT_TRUE(symbol.has_value()) << code;
    EXPECT_EQ(encoded_code(one(*symbol)), code) << *symbol;
    if (*symbol != '=' && *symbol != '-') {
      EXPECT_EQ(symbol, plain_symbol(code));
    }
  }
}

TEST(CodeTable, PassphraseSymbolsShareThePlainCodes) {
  for (const char symbol : kPassphraseAlphabet) {
    EXPECT_EQ(passphrase_code(one(symbol)), plain_code(one(symbol))) << symbol;
  }
}

TEST(CodeTable, HasNothingOutsideItsRanges) {
  // 0 and 75 lie just outside the range; -74 and 148 would catch a lookup that wrapped by 74.
  for (const int code : {-74, -1, 0, 75, 148}) {
    EXPECT_FALSE(plain_symbol(code).has_value()) << code;
    EXPECT_FALSE(encoded_symbol(code).has_value()) << code;
  }
  // Two spaces have no code, though one has: a symbol is exactly one character.
  for (const std::string symbol : {"", "ab", "  "}) {
    EXPECT_EQ(plain_code(symbol), 0) << symbol;
    EXPECT_EQ(encoded_code(symbol), 0) << symbol;
    EXPECT_FALSE(passphrase_code(symbol).has_value()) << symbol;
  }
}

}  // namespace
}  // namespace mero

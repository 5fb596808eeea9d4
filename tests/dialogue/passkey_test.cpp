/*
 * Checks two passkey functions against tables: the length announced for a passphrase, and whether
 * a passkey contains a character other than 0 and 1.
 */
#include "dialogue/passkey.h"

#include <gtest/gtest.h>

#include <string>

namespace mero {
namespace {

// The expected values are the length minus 1 below 7; from 7 on, the length is halved, rounding
// down, until it is under 7, and 1 is added. So 20 goes to 10, then 5, and gives 6.
TEST(PasskeyLengthFor, AnnouncedLengthsByPassphraseLength) {
  const struct {
    int length;
    int announced;
  } cases[] = {
      {0, -1}, {1, 0},  {2, 1},  {3, 2},  {4, 3},  {5, 4},  {6, 5},  {7, 4},   {8, 5},
      {9, 5},  {10, 6}, {11, 6}, {12, 7}, {13, 7}, {14, 4}, {15, 4}, {16, 5},  {17, 5},
      {18, 5}, {19, 5}, {20, 6}, {24, 7}, {25, 7}, {26, 7}, {27, 7}, {28, 4},  {29, 4},
      {30, 4}, {31, 4}, {32, 5}, {39, 5}, {56, 4}, {32767, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passkey_length_for(Text(std::string(static_cast<std::size_t>(c.length), 'a'))),
              c.announced)
        << "passphrase length " << c.length;
  }
}

// An empty passkey has no bad digit, while blanks and tabs count as bad even at the ends.
TEST(PasskeyHasBadDigit, OnlyZerosAndOnesPass) {
  const struct {
    const char* passkey;
    bool bad;
  } cases[] = {
      {"", false},  {"0", false},  {"1", false},  {"1010101010", false},
      {"2", true},  {"102", true}, {"1 0", true}, {"10 ", true},
      {" 1", true}, {"a", true},   {"1\t", true}, {"01x1", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passkey_has_bad_digit(Text(c.passkey)), c.bad) << '"' << c.passkey << '"';
  }
}

}  // namespace
}  // namespace mero

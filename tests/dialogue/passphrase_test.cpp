/*
 * Checks by table that one letter, space or .!? is enough for a passphrase to give offsets, even
 * after digits as in "12345x".
 */
#include "dialogue/passphrase.h"

#include <gtest/gtest.h>

#include <string>

namespace mero {
namespace {

TEST(PassphraseGivesOffsets, ALetterASpaceOrOneOfDotBangQuestion) {
  const struct {
    std::string passphrase;
    bool gives;
  } cases[] = {
      {"", false},       {"123456", false}, {",;:'/@<>", false}, {"\t\x01\x84", false},
      {"=-", false},     {"a", true},       {"Z", true},         {" ", true},
      {".", true},       {"!", true},       {"?", true},         {"12345x", true},
      {"\x81\x82", false},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ doesn't stop the loop, so the quoted passphrase tells which rows failed.
    EXPECT_EQ(passphrase_gives_offsets(Text(c.passphrase)), c.gives) << '"' << c.passphrase << '"';
  }
}

}  // namespace
}  // namespace mero

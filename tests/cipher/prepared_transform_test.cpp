// The prepared transform gives exactly what encode_text and decode_text give,
// for every text, passphrase and accepted passkey.

#include "cipher/prepared_transform.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "cipher/transform.h"

namespace mero {
namespace {

using Direction = PreparedTransform::Direction;

std::string prepared(Direction direction, const std::string& text, const std::string& passphrase,
                     const std::string& passkey) {
  const PreparedTransform transform(direction, Text(passphrase), Text(passkey));
  std::string out(text.size(), '\0');
  transform.transform(text, out.data());
  return out;
}

std::string reference(Direction direction, const std::string& text,
                      const std::string& passphrase, const std::string& passkey) {
  return (direction == Direction::Encode
              ? encode_text(Text(text), Text(passphrase), Text(passkey))
              : decode_text(Text(text), Text(passphrase), Text(passkey)))
      .str();
}

// The cases where the offset carries over: a passphrase with no coded symbol,
// one whose coded symbols come late, capitals, and the cycle of n + 1.
TEST(PreparedTransform, AgreesWithTheTransformOnChosenCases) {
  const struct {
    std::string text, passphrase, passkey;
  } cases[] = {
      {"", "abc", "1"},
      {"hhhh", "", "1"},
      {"hhhh", "12", "10"},
      {"hhhhhhhh", "1a", "1"},
      {"hhhhhhhh", "ab", "0"},
      {"Hello, World! = - x", "SeCreT", "1101"},
      {std::string("\0\x7f\xff\t\"#", 6), "a", "01"},
      {std::string(300, 'z'), "a b.c!d?", "0011101"},
      {std::string(32767, 'q'), "xy", "100"},
  };
  for (const auto& c : cases) {
    for (const Direction direction : {Direction::Encode, Direction::Decode}) {
      SCOPED_TRACE(c.text + " / " + c.passphrase + " / " + c.passkey);
      EXPECT_EQ(prepared(direction, c.text, c.passphrase, c.passkey),
                reference(direction, c.text, c.passphrase, c.passkey));
    }
  }
}

TEST(PreparedTransform, AgreesWithTheTransformOnRandomInputs) {
  std::mt19937 random(19);
  const auto bytes = [&](std::size_t most, unsigned low, unsigned high) {
    std::string s(random() % (most + 1), '\0');
    for (char& c : s) c = static_cast<char>(low + random() % (high - low + 1));
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::string text = bytes(200, 0, 255);
    // Mostly printable passphrases, so that codes and gaps mix.
    const std::string passphrase = round % 4 == 0 ? bytes(12, 0, 255) : bytes(12, 32, 126);
    std::string passkey = bytes(9, '0', '1');
    if (passkey.empty()) passkey = "1";
    const Direction direction = round % 2 == 0 ? Direction::Encode : Direction::Decode;
    ASSERT_EQ(prepared(direction, text, passphrase, passkey),
              reference(direction, text, passphrase, passkey))
        << "round " << round;
  }
}

TEST(PreparedTransform, TakesOnlyAnAcceptedPasskeyAndATextsLength) {
  for (const char* passkey : {"", "2", "10 1", "1a"}) {
    SCOPED_TRACE(passkey);
    EXPECT_THROW(PreparedTransform(Direction::Encode, Text("a"), Text(passkey)),
                 std::invalid_argument);
  }
  const PreparedTransform transform(Direction::Decode, Text("a"), Text("1"));
  std::string longer(32768, 'a');
  EXPECT_THROW(transform.transform(longer, longer.data()), std::length_error);
}

}  // namespace
}  // namespace mero

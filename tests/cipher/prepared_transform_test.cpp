// The prepared transform gives exactly what the cipher gives position by
// position, for every text, passphrase and accepted passkey.

#include "cipher/prepared_transform.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <new>
#include <random>
#include <stdexcept>
#include <string>

#include "cipher/transform.h"
#include "support/sanitizer.h"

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

// The same through the listing of every position, in whole groups: the
// bytes read and written past the text are kept apart from it.
std::string in_groups(Direction direction, const std::string& text, const std::string& passphrase,
                      const std::string& passkey) {
  const PreparedTransform transform(direction, Text(passphrase), Text(passkey),
                                    PreparedTransform::Listing::EveryPosition);
  const std::size_t group = PreparedTransform::Positions::kGroup;
  const std::string in = text + std::string(group, 'a');
  std::string out(text.size() + group, '\0');
  transform.every_position().in_groups(in.data(), text.size(), out.data());
  return out.substr(0, text.size());
}

std::string reference(Direction direction, const std::string& text,
                      const std::string& passphrase, const std::string& passkey) {
  return (direction == Direction::Encode
              ? encode_stepwise(Text(text), Text(passphrase), Text(passkey))
              : decode_stepwise(Text(text), Text(passphrase), Text(passkey)))
      .str();
}

// Every byte, so that each table is checked whole.
std::string every_byte() {
  std::string bytes(256, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

// A passphrase of the longest length, coded symbols and others mixed.
std::string longest_passphrase() {
  std::string passphrase(Text::kMaxLength, '7');
  for (std::size_t i = 0; i < passphrase.size(); i += 3) passphrase[i] = "aZ!?x"[i % 5];
  return passphrase;
}

// A passkey of `length` digits, 1 and 0 in turn.
std::string alternating(std::size_t length) {
  std::string passkey(length, '0');
  for (std::size_t i = 0; i < length; i += 2) passkey[i] = '1';
  return passkey;
}

// The cases where the offset carries over: a passphrase with no coded symbol,
// one whose coded symbols come late, capitals, and the cycle of n + 1; the
// offsets at either end of their range ("!" is the highest), a passphrase
// so long that the text ends within its first turn, and one whose second
// turn is all the later positions listed, so that its last is the place
// past the passphrase's end.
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
      {every_byte(), "!", "01"},
      {every_byte() + every_byte(), "12!", "0"},
      {every_byte() + every_byte(), "#z", "1"},
      {std::string(32767, 'q'), longest_passphrase(), "0110"},
      {std::string(700, 'q'), std::string(299, 'k'), "1"},
      // Both cycles together are longer than a text: the later positions
      // are listed up to the longest text, their last turn cut short.
      {std::string(32767, 'q'), longest_passphrase().substr(0, 999), alternating(999)},
  };
  for (const auto& c : cases) {
    for (const Direction direction : {Direction::Encode, Direction::Decode}) {
      SCOPED_TRACE(c.text.substr(0, 40) + " / " + c.passphrase.substr(0, 40) + " / " + c.passkey);
      const std::string expected = reference(direction, c.text, c.passphrase, c.passkey);
      EXPECT_EQ(prepared(direction, c.text, c.passphrase, c.passkey), expected);
      EXPECT_EQ(in_groups(direction, c.text, c.passphrase, c.passkey), expected);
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
    const std::string expected = reference(direction, text, passphrase, passkey);
    ASSERT_EQ(prepared(direction, text, passphrase, passkey), expected) << "round " << round;
    ASSERT_EQ(in_groups(direction, text, passphrase, passkey), expected) << "round " << round;
  }
}

// The longest passphrase with the longest passkey of an odd length: the
// later turns start past every text, so nothing of them is listed (their
// period would be about 2^30 positions).
TEST(PreparedTransform, TheLongestPassphraseAndPasskeyTakeLittleMemory) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer reserves address space of its own";
  const std::string passphrase = longest_passphrase();
  const std::string passkey = alternating(Text::kMaxLength);
  const std::string text(Text::kMaxLength, 'q');
  const std::string expected = reference(Direction::Encode, text, passphrase, passkey);
  rlimit found{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &found), 0);
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  ASSERT_GT(pages, 0);
  rlimit bounded = found;
  bounded.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                     (rlim_t{256} << 20);
  if (found.rlim_cur != RLIM_INFINITY && found.rlim_cur < bounded.rlim_cur) GTEST_SKIP();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &bounded), 0);
  std::string got;
  try {
    got = prepared(Direction::Encode, text, passphrase, passkey);
  } catch (const std::bad_alloc&) {
    got = "out of memory";
  }
  setrlimit(RLIMIT_AS, &found);
  EXPECT_TRUE(got == expected) << got.substr(0, 40);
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
  // Its positions were listed only for one text at a time.
  EXPECT_THROW(transform.every_position(), std::logic_error);
}

}  // namespace
}  // namespace mero

#include "cipher/transform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "cipher/code_table.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "failure/source_files.h"

namespace mero {
namespace {

enum class Direction { kEncode, kDecode };

Text run(Direction direction, const std::string& text, const std::string& passphrase,
         const std::string& passkey) {
  return direction == Direction::kEncode ? encode_text(Text(text), Text(passphrase), Text(passkey))
                                         : decode_text(Text(text), Text(passphrase), Text(passkey));
}

std::string one(char c) { return std::string(1, c); }
int offset_of(char passphrase_symbol) { return passphrase_code(one(passphrase_symbol)).value(); }
int wrap(int code) { return (code - 1 + 2 * kSymbolCodes) % kSymbolCodes + 1; }

// What encoding makes of a plain symbol moved by `shift` codes, wrapped into 1 to 74.
char encoded(char plain, int shift) {
  return static_cast<char>(encoded_symbol(wrap(plain_code(one(plain)) + shift)).value());
}
// What decoding makes of an encoded symbol moved by `shift` codes.
char decoded(char symbol, int shift) {
  return static_cast<char>(plain_symbol(wrap(encoded_code(one(symbol)) + shift)).value());
}

struct Case {
  const char* name;
  Direction direction;
  std::string text;
  std::string passphrase;
  std::string passkey;
  std::string expected;
};

std::vector<Case> edge_cases() {
  const auto E = Direction::kEncode;
  const auto D = Direction::kDecode;
  const int a = offset_of('a'), b = offset_of('b'), c = offset_of('c'), k = offset_of('k');
  const int q = offset_of('q');
  const char h_up_a = encoded('h', a), h_up_b = encoded('h', b);
  return {
      {"empty text", E, "", "secret", "101", ""},
      {"empty text, empty keys", D, "", "", "", ""},
      {"no passphrase: only space and comma change", E, "Hi, you there!", "", "1",
       "Hi-=you=there!"},
      {"digits-only passphrase acts as none", E, "Hi, you there!", "2024", "0110",
       "Hi-=you=there!"},
      {"no passphrase: decoding swaps back", D, "Hi-=you=there!", "", "01", "Hi, you there!"},
      {"digits-only passphrase decodes as none", D, "Hi-=you=there!", "99", "1", "Hi, you there!"},
      // Passphrase of n symbols runs n + 1 positions: the last offset twice.
      {"two-letter passphrase repeats every three", E, "hhhhhh", "ab", "1",
       {h_up_a, h_up_b, h_up_b, h_up_a, h_up_b, h_up_b}},
      {"uncoded passphrase symbol keeps the offset", E, "hhhh", "7k", "0",
       {'h', encoded('h', -k), encoded('h', -k), encoded('h', -k)}},
      {"byte above 127 in the passphrase keeps the offset", E, "hhh", "\xC4k", "1",
       {'h', encoded('h', k), encoded('h', k)}},
      {"alternating passkey, add first", E, "hhhh", "c", "10",
       {encoded('h', c), encoded('h', -c), encoded('h', c), encoded('h', -c)}},
      {"alternating passkey, subtract first", E, "hhhh", "c", "01",
       {encoded('h', -c), encoded('h', c), encoded('h', -c), encoded('h', c)}},
      {"decoding: 0 adds and 1 subtracts", D, "hhhh", "c", "01",
       {decoded('h', c), decoded('h', -c), decoded('h', c), decoded('h', -c)}},
      // "#" takes passphrase position 2 and passkey position 2, so the last
      // "a" meets the kept "c" offset and the passkey's "1" again.
      {"pass-through uses up both positions", E, "a#a", "bc", "10",
       {encoded('a', b), '#', encoded('a', c)}},
      {"tab and high bytes pass through", E, "\tx\xE9", "q", "1", {'\t', encoded('x', q), '\xE9'}},
      {"encoding passes = and - through", E, "x=y-", "q", "1",
       {encoded('x', q), '=', encoded('y', q), '-'}},
      {"decoding passes space and comma through", D, "x y,z", "q", "1",
       {decoded('x', -q), ' ', decoded('y', -q), ',', decoded('z', -q)}},
      // Without a passkey no position computes a code: each coded symbol
      // repeats whatever the position before it gave.
      {"empty passkey repeats the last pass-through", E, "ab#cd", "key", "", "###"},
      {"empty passkey, nothing to repeat", E, "abc", "key", "", ""},
      {"empty passkey repeats the newest pass-through", E, std::string("ab#c\xE9") + "d", "", "",
       "##\xE9\xE9"},
      {"empty passkey when decoding", D, "ab#cd", "", "", "###"},
      {"letter after a digit repeats its code", E, "ab", "", "1x", "aa"},
      {"letter first computes nothing", E, "ab", "", "x1", "b"},
      // A pass-through symbol still computes a code, which a following
      // non-digit passkey symbol keeps: 0 after adding, 74 after subtracting.
      {"kept code of a pass-through after adding", E, "#a", "", "1x", "##"},
      {"kept code of a pass-through after subtracting", E, "#a", "", "0x",
       {'#', static_cast<char>(encoded_symbol(kSymbolCodes).value())}},
      {"decoding keeps 0 after adding", D, "#a", "", "0x", "##"},
      {"decoding keeps 74 after subtracting", D, "#a", "", "1x",
       {'#', static_cast<char>(plain_symbol(kSymbolCodes).value())}},
  };
}

TEST(Transform, EdgeCases) {
  for (const Case& test : edge_cases()) {
    EXPECT_EQ(run(test.direction, test.text, test.passphrase, test.passkey).str(), test.expected)
        << test.name;
  }
}

TEST(Transform, TwoLetterPassphraseOnThreeEqualSymbols) {
  const std::string result = encode_text(Text("hhh"), Text("xy"), Text("0")).str();
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[1], result[2]);
  EXPECT_NE(result[0], result[1]);
}

TEST(Transform, CapitalsInThePassphraseActAsLowerCase) {
  const std::string texts[] = {"Attack at dawn, then rest.", "hhhh", "A=b-c# \xE9"};
  for (const std::string& text : texts) {
    for (const Direction direction : {Direction::kEncode, Direction::kDecode}) {
      EXPECT_EQ(run(direction, text, "SeCrET KeY!", "1101"),
                run(direction, text, "secret key!", "1101"))
          << text;
    }
  }
}

TEST(Transform, EncodingWritesNoSpaceOrComma) {
  const std::string result = encode_text(Text(" ,a, b ,,  "), Text("abc"), Text("1101")).str();
  EXPECT_EQ(result.size(), 11u);
  EXPECT_EQ(result.find_first_of(" ,"), std::string::npos) << result;
}

TEST(Transform, EqualsAndMinusComeBackAsSpaceAndComma) {
  const Text encoded_text = encode_text(Text("to=be-or"), Text(""), Text("10"));
  EXPECT_EQ(decode_text(encoded_text, Text(""), Text("10")), "to be,or");
}

// Texts without "=" and "-" come back exactly under any passphrase and any
// non-empty passkey of 0s and 1s.
TEST(Transform, DecodingUndoesEncoding) {
  const std::string plain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@";
  const std::string passing = std::string("#\t\r\n\"$%&()*+[]^_`{|}~\x7F\x80\xE9\xFF") + '\0';
  std::mt19937 random(20261222);
  const auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text, passphrase, passkey;
    for (std::size_t i = below(120); i > 0; --i) {
      text += below(8) == 0 ? passing[below(passing.size())] : plain[below(plain.size())];
    }
    for (std::size_t i = below(24); i > 0; --i) passphrase += static_cast<char>(below(256));
    for (std::size_t i = 1 + below(12); i > 0; --i) passkey += below(2) ? '1' : '0';

    const Text encoded_text = encode_text(Text(text), Text(passphrase), Text(passkey));
    ASSERT_EQ(encoded_text.size(), text.size());
    ASSERT_EQ(encoded_text.str().find_first_of(" ,"), std::string::npos);
    ASSERT_EQ(decode_text(encoded_text, Text(passphrase), Text(passkey)), text)
        << "passphrase of " << passphrase.size() << ", passkey " << passkey;
  }
}

TEST(Transform, LongestTextRoundTrips) {
  std::string text;
  for (std::size_t i = 0; i < Text::kMaxLength; ++i) text += "Lorem ipsum, dolor sit amet."[i % 28];
  const Text encoded_text = encode_text(Text(text), Text("Passphrase"), Text("1011001"));
  EXPECT_EQ(encoded_text.size(), Text::kMaxLength);
  EXPECT_EQ(decode_text(encoded_text, Text("Passphrase"), Text("1011001")), text);
}

}  // namespace
}  // namespace mero

// Running out of memory inside a transform is reported as "Out of string
// space" at a line of the transform, not of the Text helpers it calls.

namespace {

// While set, every allocation through operator new fails.
bool g_allocations_fail = false;

// While set, every block handed out is noted, and each one given back is
// checked for bytes that are not zero.
bool g_watch_releases = false;
struct Block {
  void* start;
  std::size_t size;
};
Block g_blocks[256];
std::size_t g_block_count = 0;
std::size_t g_released = 0;
std::size_t g_released_unwiped = 0;

void note_release(void* block) {
  for (std::size_t i = 0; i < g_block_count; ++i) {
    if (g_blocks[i].start != block) continue;
    const auto* bytes = static_cast<const unsigned char*>(block);
    ++g_released;
    for (std::size_t at = 0; at < g_blocks[i].size; ++at) {
      if (bytes[at] != 0) {
        ++g_released_unwiped;
        break;
      }
    }
    g_blocks[i] = g_blocks[--g_block_count];
    return;
  }
}

}  // namespace

// Out of line, so that the compiler does not pair the malloc and free inside
// them with the new and delete expressions of the callers.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (g_allocations_fail) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (g_watch_releases && g_block_count < std::size(g_blocks)) {
    g_blocks[g_block_count++] = Block{block, size};
  }
  return block;
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
  if (g_watch_releases) note_release(block);
  std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
  if (g_watch_releases) note_release(block);
  std::free(block);
}

namespace mero {
namespace {

class AllocationsFail {
 public:
  AllocationsFail() { g_allocations_fail = true; }
  ~AllocationsFail() { g_allocations_fail = false; }
  AllocationsFail(const AllocationsFail&) = delete;
  AllocationsFail& operator=(const AllocationsFail&) = delete;
};

// The failure a transform raises when no allocation succeeds. The cases keep
// every other text short enough to be held without allocating, so that the
// one long text decides where the failure comes from.
Failure failure_of(Text (*transform)(const Text&, const Text&, const Text&), const Text& text,
                   const Text& passphrase) {
  const Text passkey("10");
  try {
    AllocationsFail fail;
    transform(text, passphrase, passkey);
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure raised";
  return Failure{0, {}};
}

TEST(TransformOutOfMemory, ReportsOutOfStringSpaceInsideTheTransform) {
  const Text long_text(std::string(200, 'x'));
  const Text long_passphrase(std::string(200, 'P'));
  const int transform_file = source_file_number("src/cipher/transform.cpp");
  struct {
    const char* name;
    Text (*transform)(const Text&, const Text&, const Text&);
    Text text;
    Text passphrase;
  } const cases[] = {
      {"encoding, growing the result", encode_text, long_text, Text()},
      {"decoding, growing the result", decode_text, long_text, Text()},
      {"encoding, lower-casing the passphrase", encode_text, Text("x"), long_passphrase},
  };
  for (const auto& test : cases) {
    const Failure failure = failure_of(test.transform, test.text, test.passphrase);
    EXPECT_EQ(failure.number, failure::kOutOfStringSpace) << test.name;
    EXPECT_EQ(failure.where.file, transform_file) << test.name;
    EXPECT_GT(failure.where.line, 0) << test.name;
  }
}

// The texts of a transform, the plaintext and the result, are never given
// back to the allocator with their bytes still in them. The texts are long
// enough to live on the heap, where the allocator sees them.
TEST(TransformMemory, EveryBlockATransformUsesIsZeroedBeforeItIsGivenBack) {
  const std::string plaintext(300, 'p');
  const std::string encoded =
      encode_text(Text(plaintext), Text("Passphrase"), Text("1011")).str();
  const struct {
    const char* name;
    Text (*transform)(const Text&, const Text&, const Text&);
    const std::string& text;
  } cases[] = {
      {"encoding a plaintext", encode_text, plaintext},
      {"decoding into a plaintext", decode_text, encoded},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    g_block_count = 0;
    g_released = 0;
    g_released_unwiped = 0;
    g_watch_releases = true;
    {
      const Text text(test.text);
      const Text result = test.transform(text, Text("Passphrase"), Text("1011"));
      EXPECT_EQ(result.size(), test.text.size());
    }
    g_watch_releases = false;
    EXPECT_GE(g_released, 2u) << "the text and the result were not seen";
    EXPECT_EQ(g_released_unwiped, 0u);
  }
}

}  // namespace
}  // namespace mero

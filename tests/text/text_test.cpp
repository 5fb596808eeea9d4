/*
 * Exercises Text at its edges: the length limit, case folding, one-based symbol access, exact
 * comparison and shortening. Appends and construction that would pass Text::kMaxLength must raise
 * a Failure, which the tests catch to compare its number and, for appends, the source location it
 * carries. The expected values are written out or computed here, so the helpers lower_case and
 * symbol_at are checked independently of their own logic.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

#include "failure/failure.h"
#include "failure/failure_numbers.h"

namespace mero {
namespace {

enum class Growth { kByteByByte, kOneView };

// Byte by byte, the limit can be hit partway through the loop; as one view, the whole length is
// judged in a single append.
void grow(Text& text, std::size_t more, Growth growth) {
  if (growth == Growth::kOneView) {
    text.append(std::string(more, 'm'));
    return;
  }
  for (std::size_t i = 0; i < more; ++i) text.append(static_cast<unsigned char>('m'));
}

TEST(Text, HoldsAtMost32767Bytes) {
  // The pairs sit on both sides of the limit: kMaxLength - 767 plus 767 lands exactly on it and
  // passes, while 768 is one byte over and must fail. Appending nothing to a full text is allowed.
  struct {
    std::size_t start;
    std::size_t more;
    Growth growth;
    bool fails;
  } const cases[] = {
      {Text::kMaxLength - 1, 1, Growth::kByteByByte, false},
      {Text::kMaxLength - 1, 2, Growth::kByteByByte, true},
      {Text::kMaxLength, 1, Growth::kByteByByte, true},
      {Text::kMaxLength - 767, 767, Growth::kOneView, false},
      {Text::kMaxLength - 767, 768, Growth::kOneView, true},
      {0, Text::kMaxLength, Growth::kOneView, false},
      {0, Text::kMaxLength + 1, Growth::kOneView, true},
      {Text::kMaxLength, 0, Growth::kOneView, false},
  };
  for (const auto& test : cases) {
    // Built outside the try block, so `start` must not exceed kMaxLength, or the failure would
    // escape the test.
    Text text(std::string(test.start, 's'));
    int raised = 0;
    try {
      grow(text, test.more, test.growth);
    } catch (const Failure& failure) {
      raised = failure.number;
    }
    const std::string where = std::to_string(test.start) + " + " + std::to_string(test.more);
    EXPECT_EQ(raised, test.fails ? failure::kIllegalFunctionCall : 0) << where;
    if (!test.fails) {
      EXPECT_EQ(text.size(), test.start + test.more) << where;
    }
  }
}

TEST(Text, TooLongFromTheStart) {
  EXPECT_NO_THROW(Text(std::string(Text::kMaxLength, 'x')));
  try {
    Text text(std::string(Text::kMaxLength + 1, 'x'));
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, failure::kIllegalFunctionCall);
  }
}

// The location is the line that asked for the growth, so that a report
// points at the work that overflowed rather than at the Text helpers.
TEST(Text, ReportsOverflowAtTheCallersLine) {
  Text text(std::string(Text::kMaxLength, 'x'));
  // Keep an entry's __LINE__ and its lambda on one source line, since the recorded number is
  // compared with the line of the append call.
  struct {
    const char* name;
    int line;
    void (*grow)(Text&);
  } const cases[] = {
      {"byte", __LINE__, [](Text& t) { t.append(static_cast<unsigned char>('y')); }},
      {"view", __LINE__, [](Text& t) { t.append(std::string_view("y")); }},
      {"text", __LINE__, [](Text& t) { t.append(Text("y")); }},
      {"char", __LINE__, [](Text& t) { t.append('b'); }},
  };
  for (const auto& test : cases) {
    try {
      test.grow(text);
      ADD_FAILURE() << test.name << ": no failure raised";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, failure::kIllegalFunctionCall) << test.name;
      // The expected name goes through location_of too, so both sides have the same form.
      EXPECT_EQ(failure.where.file, location_of(__builtin_FILE(), 0).file) << test.name;
      EXPECT_EQ(failure.where.line, test.line) << test.name;
    }
  }
  // The cases share one text, which must still be full after the failed appends.
  EXPECT_EQ(text.size(), Text::kMaxLength);
}

TEST(Text, LowerCaseChangesOnlyCapitalLetters) {
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  const std::string lowered = lower_case(Text(every_byte)).str();
  ASSERT_EQ(lowered.size(), 256u);
  for (int byte = 0; byte < 256; ++byte) {
    const int expected = byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
    // Where char is signed, bytes from 128 up would compare as negative without the cast.
    EXPECT_EQ(static_cast<unsigned char>(lowered[byte]), expected) << byte;
  }
  // '@' and '[' are the direct neighbours of 'A' and 'Z', so they catch a range that is off by
  // one.
  EXPECT_EQ(lower_case(Text("Yes, NO: \xC4\xD6 Z@[")), "yes, no: \xC4\xD6 z@[");
  EXPECT_EQ(lower_case(Text()), "");
}

TEST(Text, SymbolAtCountsFromOneAndIsEmptyPastTheEnd) {
  const Text text("abc");
  struct {
    std::size_t position;
    std::string_view symbol;
  } const cases[] = {{1, "a"}, {3, "c"}, {4, ""}, {100, ""}};
  for (const auto& test : cases) {
    EXPECT_EQ(symbol_at(text, test.position), test.symbol) << test.position;
  }
  EXPECT_EQ(symbol_at(Text(), 1), "");
  // The explicit length keeps the zero byte; a view made from the bare literal would be empty.
  EXPECT_EQ(symbol_at(Text(std::string(1, '\0')), 1), std::string_view("\0", 1));
}

TEST(Text, EqualityIsByteExact) {
  EXPECT_EQ(Text("abc"), Text("abc"));
  EXPECT_FALSE(Text("abc") == Text("ABC"));
  EXPECT_FALSE(Text("abc") == Text("abc "));
  EXPECT_FALSE(Text(std::string("a\0", 2)) == Text("a"));
}

TEST(Text, DropBackStopsAtEmpty) {
  Text text("hello");
  text.drop_back(2);
  EXPECT_EQ(text, "hel");
  // Asks for 10 bytes when 3 are left.
  text.drop_back(10);
  EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace mero

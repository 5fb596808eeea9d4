// A secret read from a descriptor or a file: one line, its end dropped,
// nothing read behind it, and nothing read past the limit.

#include "filter/secret_line.h"

#include <gtest/gtest.h>

#include <string>

#include "filter/string_source.h"

namespace mero::filter {
namespace {

// One CR directly before the LF belongs to the line end and is dropped; any other CR is kept, so
// "ab\r\r\n" gives "ab\r". The taken count includes the line end: "1101\r\n" takes 6 bytes and
// leaves "rest" unread.
TEST(SecretLine, OneLineWithoutItsEnd) {
  const struct {
    const char* name;
    std::string input;
    std::string secret;
    std::size_t taken;  // bytes read from the input
  } cases[] = {
      {"LF ended", "secret\nrest", "secret", 7},
      {"CR LF ended", "1101\r\nrest", "1101", 6},
      {"unended", "abc", "abc", 3},
      {"empty input", "", "", 0},
      {"an empty line", "\nabc", "", 1},
      {"a CR inside", "a\rb\n", "a\rb", 4},
      {"a CR at the very end", "ab\r", "ab\r", 3},
      {"two CRs before the LF", "ab\r\r\n", "ab\r", 5},
      {"NUL bytes", std::string("a\0b\n", 4), std::string("a\0b", 3), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringSource source(c.input);
    EXPECT_EQ(read_secret_line(source).str(), c.secret);
    EXPECT_EQ(source.taken(), c.taken);
  }
}

// Reading ahead would swallow the second secret. The first takes 8 bytes and the second 5, so 13
// are gone and "data" is left for the next reader.
TEST(SecretLine, TwoSecretsFromOneInput) {
  StringSource source("phrase\r\n1101\ndata\n");
  EXPECT_EQ(read_secret_line(source).str(), "phrase");
  EXPECT_EQ(read_secret_line(source).str(), "1101");
  EXPECT_EQ(source.taken(), 13u);
}

TEST(SecretLine, TheLimitAndNoMore) {
  const std::string longest(32767, 'k');
  for (const std::string end : {"\n", "\r\n", ""}) {
    StringSource source(longest + end);
    EXPECT_EQ(read_secret_line(source).size(), longest.size());
  }
  // A CR with no LF after it counts as text, so the longest line plus a lone CR is 32768 bytes,
  // one too many.
  for (const std::string& input : {longest + "y", longest + "\r", longest + "\r\r\n",
                                   std::string(1 << 20, 'k')}) {
    StringSource source(input);
    EXPECT_THROW(read_secret_line(source), SecretTooLong);
    // The longest line with CR LF needs 32769 bytes, so reading may go two past the limit but no
    // further, even when a megabyte is waiting.
    EXPECT_LE(source.taken(), longest.size() + 2);
  }
}

}  // namespace
}  // namespace mero::filter

// The filter's line reader: the lines that wait whole together, whatever the
// chunks the input comes in, and a line longer than any allowed given alone.

#include "filter/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/string_source.h"

namespace mero::filter {
namespace {

using Lines = std::vector<std::string>;

// The lines that wait whole come together, up to the last LF read; the
// line after them comes alone, unended, at the end of the input or once it
// is longer than any line may be.
TEST(LineReader, WholeLinesTogetherUpToTheLastLineFeed) {
  const struct {
    const char* name;
    std::string input;
    std::size_t step;
    Lines pieces;  // each as its bytes, "|unended" after those of one line
  } cases[] = {
      {"nothing", "", 1 << 20, {}},
      {"all in one read", "a\nb\r\n\nc", 1 << 20, {"a\nb\r\n\n", "c|unended"}},
      {"ended at the end", "a\nb\n", 1 << 20, {"a\nb\n"}},
      {"a line a read", "ab\ncd\nef", 3, {"ab\n", "cd\n", "ef|unended"}},
      {"reads until a LF comes", "abc\nd", 1, {"abc\n", "d|unended"}},
      {"split behind a LF", "a\nbc\nd\n", 4, {"a\n", "bc\nd\n"}},
      {"too long a line, its LF in the same read", "a\n" + std::string(32769, 'x') + "\nb\n",
       32768, {"a\n", std::string(32769, 'x') + "\nb\n"}},
      {"too long a line before its LF comes", "a\n" + std::string(40000, 'x') + "\nb\n", 4093,
       {"a\n", std::string(9 * 4093 - 2, 'x') + "|unended",
        std::string(40000 - (9 * 4093 - 2), 'x') + "\nb\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringSource source(c.input, c.step);
    LineReader reader(source);
    Lines pieces;
    while (const auto lines = reader.next_lines()) {
      pieces.push_back(std::string(lines->bytes) + (lines->ended ? "" : "|unended"));
    }
    EXPECT_TRUE(pieces == c.pieces) << pieces.size() << " pieces";
  }
}

}  // namespace
}  // namespace mero::filter

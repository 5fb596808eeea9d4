// The filter's line reader: every line with the end it had, whatever the
// chunks the input comes in, and the limit of 32767 bytes a line.

#include "filter/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/string_source.h"

namespace mero::filter {
namespace {

// Gives the input in reads of at most `step` bytes.

// The lines as "text|end" pieces.
std::vector<std::string> lines_of(const std::string& input, std::size_t step) {
  StringSource source(input, step);
  LineReader reader(source);
  std::vector<std::string> lines;
  while (const auto line = reader.next()) {
    lines.push_back(std::string(line->text) + "|" + std::string(line->end));
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, EachLineWithItsEnd) {
  const struct {
    const char* name;
    std::string input;
    Lines lines;
  } cases[] = {
      {"nothing", "", {}},
      {"one unended line", "abc", {"abc|"}},
      {"LF lines", "a\nb\n", {"a|\n", "b|\n"}},
      {"CR LF lines", "a\r\nb\r\n", {"a|\r\n", "b|\r\n"}},
      {"mixed, the last unended", "a\r\nb\nc", {"a|\r\n", "b|\n", "c|"}},
      {"empty lines", "\n\r\n\n", {"|\n", "|\r\n", "|\n"}},
      {"a lone CR is text", "a\rb\n\r", {"a\rb|\n", "\r|"}},
      {"CR CR LF keeps one CR", "a\r\r\n", {"a\r|\r\n"}},
      {"NUL bytes and no end", std::string("\0x\0", 3), {std::string("\0x\0|", 4)}},
      // Bytes a bit away from LF, in the words looked at whole and past them.
      {"near LF", "\x8a\x0b\x08\x0e\x1a\x4a\x0a\x8a\x0b\x08\x0e\x1a\x4a\x09\x8a\x0b\x08\x0e\x1a\x4a\x0a",
       {"\x8a\x0b\x08\x0e\x1a\x4a|\n", "\x8a\x0b\x08\x0e\x1a\x4a\x09\x8a\x0b\x08\x0e\x1a\x4a|\n"}},
  };
  for (const auto& c : cases) {
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(step));
      EXPECT_EQ(lines_of(c.input, step), c.lines);
    }
  }
}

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

// Lines around the limit, and lines that span many chunks of the buffer.
TEST(LineReader, LinesUpToTheLimitPassLongerOnesAreRefused) {
  const std::string longest(32767, 'x');
  const struct {
    const char* name;
    std::string input;
    Lines before;         // the lines given before the refusal, or all of them
    std::size_t refused;  // the number of the refused line, 0 for none
  } cases[] = {
      {"the longest line with LF", longest + "\n", {longest + "|\n"}, 0},
      {"the longest line with CR LF", longest + "\r\n", {longest + "|\r\n"}, 0},
      {"the longest line unended", "a\n" + longest, {"a|\n", longest + "|"}, 0},
      {"the longest line ending in CR, unended", longest.substr(1) + "\r",
       {longest.substr(1) + "\r|"}, 0},
      {"one byte more, with LF", "a\n" + longest + "y\nb\n", {"a|\n"}, 2},
      {"one byte more, with CR LF", longest + "y\r\n", {}, 1},
      {"one byte more, unended", "a\nb\n" + longest + "y", {"a|\n", "b|\n"}, 3},
      {"the longest line and a CR, unended", longest + "\r", {}, 1},
      {"far more", std::string(1 << 20, 'z') + "\n", {}, 1},
  };
  for (const auto& c : cases) {
    // Reads of 32768 end the longest line's first read between its CR and its LF.
    for (const std::size_t step : {std::size_t{1000}, std::size_t{32768}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(step));
      StringSource source(c.input, step);
      LineReader reader(source);
      Lines given;
      std::size_t refused = 0;
      try {
        while (const auto line = reader.next()) {
          given.push_back(std::string(line->text) + "|" + std::string(line->end));
        }
      } catch (const LineTooLong& too_long) {
        refused = too_long.line;
      }
      EXPECT_EQ(given, c.before);
      EXPECT_EQ(refused, c.refused);
    }
  }
}

TEST(LineReader, ManyLinesAcrossChunks) {
  std::string input;
  Lines expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string text(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    const std::string end = i % 3 == 0 ? "\r\n" : "\n";
    input += text + end;
    expected.push_back(text + "|" + end);
  }
  EXPECT_EQ(lines_of(input, 4093), expected);
}

}  // namespace
}  // namespace mero::filter

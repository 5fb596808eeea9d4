// Reading items from a source file, through the encode branch (every item,
// joined) and the decode branch (the first item).

#include <gtest/gtest.h>

#include <string>

#include "failure/failure_numbers.h"
#include "files/file_session.h"

namespace mero::files {
namespace {

using Outcome = FileSession::Outcome;

const Outcome kPastEnd = failure_outcome(failure::kInputPastEndOfFile);

// Reads a file holding `bytes` in one mode; no file may be left open after.
Outcome read_file(const std::string& bytes, Outcome (FileSession::*mode)()) {
  FileSession session;
  session.file_system.add_file("/work/file.txt", bytes);
  const Outcome outcome = (session.*mode)();
  EXPECT_EQ(session.file_system.open_handles(), 0u) << "file left open";
  return outcome;
}

Outcome encode_file(const std::string& bytes) { return read_file(bytes, &FileSession::encode); }
Outcome decode_file(const std::string& bytes) { return read_file(bytes, &FileSession::decode); }

std::string bytes(std::string_view with_nul) { return std::string(with_nul); }

struct Case {
  std::string file;
  Outcome encoded;  // the text in encode mode (all items joined)
  Outcome decoded;  // the text in decode mode (the first item)
};

void check(const Case& c) {
  EXPECT_EQ(encode_file(c.file), c.encoded) << "encode mode, file [" << c.file << "]";
  EXPECT_EQ(decode_file(c.file), c.decoded) << "decode mode, file [" << c.file << "]";
}

TEST(SourceFile, ItemsSeparatedByCommasAndLineEnds) {
  const Case cases[] = {
      {"Hello, world\r\n", text_outcome("Hello, world"), text_outcome("Hello")},
      {"Hello,world", text_outcome("Hello, world"), text_outcome("Hello")},
      {"  a  ,   b  ", text_outcome("a, b"), text_outcome("a")},
      {"one\r\ntwo\r\n", text_outcome("one, two"), text_outcome("one")},
      {"one\r\n\r\ntwo\r\n", text_outcome("one, , two"), text_outcome("one")},
      {"one\rtwo\r", text_outcome("one, two"), text_outcome("one")},
      {"x,\r\n", text_outcome("x, "), text_outcome("x")},
      {"a\r\n\r\n", text_outcome("a, "), text_outcome("a")},
      {"\r\n", text_outcome(""), text_outcome("")},
      {"abc,def", text_outcome("abc, def"), text_outcome("abc")},
      {"abc\r\ndef", text_outcome("abc, def"), text_outcome("abc")},
      {"a\tb \t ,c", text_outcome("a\tb \t, c"), text_outcome("a\tb \t")},  // tabs stay
      {"\t\tx", text_outcome("x"), text_outcome("x")},
  };
  for (const Case& c : cases) check(c);
}

// A LF ends a line as CR LF and a lone CR do; CR LF stays one line end.
TEST(SourceFile, LinuxLineEnds) {
  const Case cases[] = {
      {"one\ntwo\n", text_outcome("one, two"), text_outcome("one")},
      {"one\ntwo\nthree\n", text_outcome("one, two, three"), text_outcome("one")},
      {"one\n\ntwo\n", text_outcome("one, , two"), text_outcome("one")},
      {"abc\ndef", text_outcome("abc, def"), text_outcome("abc")},
      {"  a  \n  b  ", text_outcome("a, b"), text_outcome("a")},
      {"x,\n", text_outcome("x, "), text_outcome("x")},
      {"\n", text_outcome(""), text_outcome("")},
      {"\n\nx", text_outcome(", , x"), text_outcome("")},
      {"a\n   ", text_outcome("a, "), text_outcome("a")},
      {"a\n\n", text_outcome("a, "), text_outcome("a")},
      // Mixed: CR LF counts once, LF CR is two line ends, a lone CR one.
      {"one\r\ntwo\nthree\r\n", text_outcome("one, two, three"), text_outcome("one")},
      {"a\r\n\nb", text_outcome("a, , b"), text_outcome("a")},
      {"a\n\rb", text_outcome("a, , b"), text_outcome("a")},
      {"a\r\rb\n", text_outcome("a, , b"), text_outcome("a")},
      {"one\n\n\rtwo", text_outcome("one, , , two"), text_outcome("one")},
      // Quoted: a LF inside is collected; after the closing quote it ends the item.
      {"\"a\nb\"\n", text_outcome("a\nb"), text_outcome("a\nb")},
      {"\"ab\"\ncd", text_outcome("ab, cd"), text_outcome("ab")},
      {"\"ab\"   \ncd", text_outcome("ab, cd"), text_outcome("ab")},
      {"\"ab\"\n", text_outcome("ab"), text_outcome("ab")},
      {"\"ab\"\r\n\ncd", text_outcome("ab, , cd"), text_outcome("ab")},
      {"\"ab\"\n\ncd", text_outcome("ab, , cd"), text_outcome("ab")},
      {"\"open\nto the end\n", text_outcome("open\nto the end\n"),
       text_outcome("open\nto the end\n")},
      // Tabs then a quote: collected unquoted, so the LF ends it there.
      {"\t\"a\nb\"", text_outcome("a, b\""), text_outcome("a")},
  };
  for (const Case& c : cases) check(c);
}

TEST(SourceFile, QuotedItems) {
  const Case cases[] = {
      {"\"a, b\"\r\n", text_outcome("a, b"), text_outcome("a, b")},
      {"\"a\r\nb\"", text_outcome("a\r\nb"), text_outcome("a\r\nb")},
      {"\"open\r\nto the end\r\n", text_outcome("open\r\nto the end\r\n"),
       text_outcome("open\r\nto the end\r\n")},
      {"ab\"c\"d", text_outcome("ab\"c\"d"), text_outcome("ab\"c\"d")},
      {"\"ab\"cd,e", text_outcome("ab, cd, e"), text_outcome("ab")},  // cd begins an item
      {"\"ab\"   ,cd", text_outcome("ab, cd"), text_outcome("ab")},
      {"\"ab\"  \r\ncd", text_outcome("ab, cd"), text_outcome("ab")},
      {"\"ab\"\rcd", text_outcome("ab, cd"), text_outcome("ab")},
      {"\"\"", text_outcome(""), text_outcome("")},
      {"  \"x\"", text_outcome("x"), text_outcome("x")},
      {bytes(std::string_view("\"a\0b\"", 5)), text_outcome("ab"), text_outcome("ab")},
      // Tabs then a quote: collected unquoted up to the comma, shaped quoted.
      {"\t\"a,b\"", text_outcome("a, b\""), text_outcome("a")},
      {"\t\"a\" b\r\nc", text_outcome("a, c"), text_outcome("a")},
  };
  for (const Case& c : cases) check(c);
}

TEST(SourceFile, EndOfFileMarkNulBytesAndTheEnd) {
  const Case cases[] = {
      {"", text_outcome(""), kPastEnd},
      {"\x1a", text_outcome(""), kPastEnd},
      {"\x1a" "abc\r\n", text_outcome(""), kPastEnd},
      {"ab\x1a" "cd,ef\r\n", text_outcome("ab"), text_outcome("ab")},
      {"a\r\n\x1a\r\n", text_outcome("a"), text_outcome("a")},
      {"\"ab\x1a" "cd\"", text_outcome("ab"), text_outcome("ab")},
      {bytes(std::string_view("a\0b", 3)), text_outcome("ab"), text_outcome("ab")},
      {bytes(std::string_view("a\r\n\0\0", 5)), text_outcome("a, "), text_outcome("a")},
      {bytes(std::string_view("\0", 1)), text_outcome(""), text_outcome("")},
      // Blanks after the last line: the end test sees them, the item is empty.
      {"a\r\n   ", text_outcome("a, "), text_outcome("a")},
      {"   ", text_outcome(""), text_outcome("")},
      {"a, ", text_outcome("a, "), text_outcome("a")},
  };
  for (const Case& c : cases) check(c);
}

TEST(SourceFile, MissingFile) {
  FileSession session("none.txt");
  EXPECT_EQ(session.encode(), failure_outcome(failure::kFileNotFound));
  FileSession again("none.txt");
  EXPECT_EQ(again.decode(), failure_outcome(failure::kFileNotFound));
}

TEST(SourceFile, AsksForTheNameOnAClearedScreen) {
  FileSession session(" File.TXT");
  session.console.print_line("left from before");
  session.file_system.add_file("/work/FILE.TXT", "x");
  EXPECT_EQ(session.encode(), failure_outcome(failure::kFileNotFound));  // the blank stays
  EXPECT_EQ(screen_row(session.console.screen(), 1), "Enter filename.");
  EXPECT_EQ(screen_row(session.console.screen(), 2), " File.TXT");
}

TEST(SourceFile, TextLimit) {
  const std::string longest(Text::kMaxLength, 'x');
  const Outcome too_long = failure_outcome(failure::kIllegalFunctionCall);
  EXPECT_EQ(decode_file(longest + "\r\n"), text_outcome(longest));
  EXPECT_EQ(decode_file("\"" + longest + "\""), text_outcome(longest));
  EXPECT_EQ(decode_file(longest + "x"), too_long);
  // Blanks around an item are no part of it, however many there are.
  const std::string blanks(70000, ' ');
  EXPECT_EQ(decode_file("\t" + blanks + "x" + blanks + ",y"), text_outcome("x"));
  // A huge item fails without being read to its end.
  EXPECT_EQ(decode_file(std::string(1'000'000, 'x')), too_long);
}

// In encode mode the limit counts the joined text alone: never the bytes
// around an item, nor a separator that no item follows.
TEST(SourceFile, JoinedTextLimit) {
  const std::string longest(Text::kMaxLength, 'x');
  const std::string first(16382, 'a');
  const std::string second(16383, 'b');  // 16382 + 2 + 16383 = 32767
  const Outcome too_long = failure_outcome(failure::kIllegalFunctionCall);
  const struct {
    std::string file;
    Outcome encoded;
  } cases[] = {
      {longest, text_outcome(longest)},
      {longest + "\r\n", text_outcome(longest)},
      {longest + "\n", text_outcome(longest)},
      {"\t  " + longest + "   \r\n", text_outcome(longest)},
      {"\"" + longest + "\"  \r\n", text_outcome(longest)},
      {longest + ",", text_outcome(longest)},  // a comma with nothing after it
      {longest.substr(1) + "\r\n", text_outcome(longest.substr(1))},
      {first + "," + second, text_outcome(first + ", " + second)},
      {first + "\r\n" + second + "\r\n", text_outcome(first + ", " + second)},
      {first + "," + second + "b", too_long},
      {longest + "x", too_long},
      // An empty item behind the longest still needs its separator.
      {longest + ",\r\n", too_long},
      {longest + "\r\n  ", too_long},
  };
  // Described by their sizes: a text this long would flood the report.
  const auto described = [](const Outcome& outcome) {
    return outcome.text ? std::to_string(outcome.text->size()) + "-byte text"
                        : "failure " + std::to_string(outcome.failure);
  };
  for (const auto& c : cases) {
    const Outcome encoded = encode_file(c.file);
    EXPECT_TRUE(encoded == c.encoded)
        << "a " << c.file.size() << "-byte file ending [" << c.file.substr(c.file.size() - 4)
        << "] gives " << described(encoded) << ", not " << described(c.encoded);
  }
}

TEST(SourceFile, ReadInBlocksOfFiveHundredTwelve) {
  FileSession session;
  std::string file;
  while (file.size() < 5000) file += "abcdefghi,";
  session.file_system.add_file("/work/file.txt", file.substr(0, 5000));
  ASSERT_TRUE(session.encode().text);
  const std::vector<std::size_t> blocks = {512, 512, 512, 512, 512, 512, 512, 512, 512, 392, 0};
  EXPECT_EQ(session.file_system.read_sizes(), blocks);
}

TEST(SourceFile, DeviceIsReadByteByByteAndPassesTheMark) {
  FileSession session("/dev/ttyS0");
  session.file_system.add_device("/dev/ttyS0", "ab\x1a" "c,d\r\n");
  EXPECT_EQ(session.encode(), text_outcome("ab\x1a" "c, d"));
  const std::vector<std::size_t> one_by_one = {1, 1, 1, 1, 1, 1, 1, 1, 0};
  EXPECT_EQ(session.file_system.read_sizes(), one_by_one);
}

}  // namespace
}  // namespace mero::files

// The line filter: each line transformed as one text, its line end kept, and
// the output handed on in large writes.

#include "filter/line_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cipher/transform.h"

#include "filter/string_source.h"

namespace mero::filter {
namespace {

class RecordingSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override {
    written += bytes;
    ++writes;
    largest = std::max(largest, bytes.size());
  }
  std::string written;
  int writes = 0;
  std::size_t largest = 0;
};

// The input in reads of `step` bytes at most, counted; with `out`, what it
// held at each read is kept.
class CountingSource final : public ByteSource {
 public:
  CountingSource(const std::string& bytes, std::size_t step, const std::string* out = nullptr)
      : source_(bytes, step), out_(out) {}
  std::size_t read(char* into, std::size_t room) override {
    ++reads;
    if (out_ != nullptr) out_at_read.push_back(*out_);
    return source_.read(into, room);
  }
  int reads = 0;
  std::vector<std::string> out_at_read;

 private:
  StringSource source_;
  const std::string* out_;
};

// What the filter gives for `input`: each line (LF, CR LF, or unended at the
// end) transformed as one text, with its line end.
std::string transformed_lines(const std::string& input, cli::Direction direction,
                              const Text& passphrase, const Text& passkey) {
  std::string out;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t lf = input.find('\n', start);
    std::string end = "\n";
    if (lf == std::string::npos) {
      lf = input.size();
      end = "";
    }
    std::string text = input.substr(start, lf - start);
    if (!end.empty() && !text.empty() && text.back() == '\r') {
      text.pop_back();
      end = "\r\n";
    }
    const Text line(text);
    out += (direction == cli::Direction::Encode ? encode_text(line, passphrase, passkey)
                                                : decode_text(line, passphrase, passkey))
               .str() +
           end;
    start = lf + 1;
  }
  return out;
}

// Runs the filter over `input` in reads of `step` bytes; gives what it
// wrote and the number of the line it refused (0 for none).
std::pair<std::string, std::size_t> filtered(const std::string& input, std::size_t step,
                                             cli::Direction direction, const Text& passphrase,
                                             const Text& passkey) {
  RecordingSink sink;
  OutputBuffer output(sink);
  LineFilter filter(direction, passphrase, passkey, output);
  StringSource source(input, step);
  std::size_t refused = 0;
  try {
    filter.run(source);
  } catch (const LineTooLong& too_long) {
    refused = too_long.line;
  }
  output.flush();
  return {sink.written, refused};
}

// What the filter gives for `lines`, each as "text|end": the text
// encoded, then its end.
std::string encoded_lines(const std::vector<std::string>& lines, const Text& passphrase,
                          const Text& passkey) {
  std::string out;
  for (const std::string& line : lines) {
    const std::size_t bar = line.rfind('|');
    out += encode_text(Text(line.substr(0, bar)), passphrase, passkey).str() + line.substr(bar + 1);
  }
  return out;
}

// Each line with the end it had, whatever the reads it comes in: a lone CR
// is text, a CR before a LF is the line end's.
TEST(LineFilter, EachLineWithItsEndWhateverTheReads) {
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> lines;  // each as "text|end"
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
  const Text passphrase("Secret");
  const Text passkey("1101");
  for (const auto& c : cases) {
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(step));
      const auto [out, refused] =
          filtered(c.input, step, cli::Direction::Encode, passphrase, passkey);
      EXPECT_EQ(refused, 0u);
      EXPECT_EQ(out, encoded_lines(c.lines, passphrase, passkey));
    }
  }
}

// Lines of every length below a hundred, across many reads.
TEST(LineFilter, ManyLinesAcrossReads) {
  std::string input;
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) {
    const std::string text(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    const std::string end = i % 3 == 0 ? "\r\n" : "\n";
    input += text + end;
    lines.push_back(text + "|" + end);
  }
  const Text passphrase("Secret");
  const Text passkey("1101");
  const auto [out, refused] = filtered(input, 4093, cli::Direction::Encode, passphrase, passkey);
  EXPECT_EQ(refused, 0u);
  EXPECT_TRUE(out == encoded_lines(lines, passphrase, passkey));
}

// The expected output encodes every line on its own with the same two keys, so nothing may carry
// over from one line to the next. The lone CR in "x\ry" belongs to the text, and "last" must not
// gain a line end.
TEST(LineFilter, EachLineIsOneTextWithItsEnd) {
  const Text passphrase("Secret");
  const Text passkey("1101");
  const std::vector<std::string> texts = {"hello world", "", "a, b", "x\ry", "last"};
  const std::vector<std::string> ends = {"\r\n", "\n", "\n", "\r\n", ""};
  std::string input;
  std::string expected;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    input += texts[i] + ends[i];
    expected += encode_text(Text(texts[i]), passphrase, passkey).str() + ends[i];
  }
  RecordingSink sink;
  OutputBuffer output(sink);
  LineFilter filter(cli::Direction::Encode, passphrase, passkey, output);
  StringSource source(input);
  filter.run(source);
  // The buffer may still hold the tail of the output after run, so the sink is complete only after
  // this flush.
  output.flush();
  EXPECT_EQ(sink.written, expected);

  RecordingSink back;
  OutputBuffer back_output(back);
  LineFilter decoder(cli::Direction::Decode, passphrase, passkey, back_output);
  StringSource encoded(expected);
  decoder.run(encoded);
  back_output.flush();
  EXPECT_EQ(back.written, input);
}

// Writes of up to 64 KiB, a pipe's room, and not one a line: whatever the
// reads bring, at most two writes a read.
TEST(LineFilter, WritesInLargePiecesOfAPipesRoomAtMost) {
  std::string input;
  for (int i = 0; i < 50000; ++i) input += std::string(static_cast<std::size_t>(i % 83), 'a') + "\n";
  input += std::string(32767, 'b') + "\n";
  for (const std::size_t step : {std::size_t{4096}, std::size_t{1} << 20}) {
    SCOPED_TRACE(step);
    RecordingSink sink;
    OutputBuffer output(sink);
    LineFilter filter(cli::Direction::Encode, Text("k"), Text("1"), output);
    CountingSource source(input, step);
    filter.run(source);
    output.flush();
    EXPECT_EQ(sink.written.size(), input.size());
    EXPECT_LE(sink.largest, std::size_t{64} * 1024);
    EXPECT_LE(sink.writes, 2 * source.reads + 1);
  }
}

// Every line whose input has come is handed on before the next read, which
// may wait for more (tail -f | mero -e): lines split over reads anywhere.
TEST(LineFilter, EachReadsLinesAreOutBeforeTheNextRead) {
  const Text passphrase("Secret");
  const Text passkey("1101");
  const std::string input = "first line\nsecond\r\nthird, split over reads\n\nlast";
  for (const std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{12}}) {
    SCOPED_TRACE(step);
    RecordingSink sink;
    OutputBuffer output(sink);
    LineFilter filter(cli::Direction::Encode, passphrase, passkey, output);
    CountingSource source(input, step, &sink.written);
    filter.run(source);
    output.flush();
    ASSERT_EQ(source.out_at_read.size(), static_cast<std::size_t>(source.reads));
    for (std::size_t read = 0; read < source.out_at_read.size(); ++read) {
      // The lines ended in the bytes read so far are out, and no more.
      const std::string taken = input.substr(0, std::min(input.size(), read * step));
      std::string ended;
      for (std::size_t start = 0, lf; (lf = taken.find('\n', start)) != std::string::npos;
           start = lf + 1) {
        std::string text = taken.substr(start, lf - start);
        std::string end = "\n";
        if (!text.empty() && text.back() == '\r') {
          text.pop_back();
          end = "\r\n";
        }
        ended += encode_text(Text(text), passphrase, passkey).str() + end;
      }
      EXPECT_EQ(source.out_at_read[read], ended) << "read " << read;
    }
  }
}

// Lines of every short length, a few of some hundred bytes and some of
// nearly the longest, every line end, bytes
// next to LF and CR in value, read in pieces that split them anywhere; under
// passphrases whose turns the lines reach past or never leave (the longest).
TEST(LineFilter, EveryLineAsTheTransformGivesIt) {
  std::mt19937 random(7);
  const std::string bytes = std::string("aZ9 !=-,.\x8a\x0b\x09\x0c\x8d\r\xff\0", 18);
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = i % 200 == 0  ? 32000 + random() % 768
                               : i % 20 == 1 ? 200 + random() % 120
                                             : random() % 40;
    for (std::size_t j = 0; j < length; ++j) input += bytes[random() % bytes.size()];
    input += i % 3 == 0 ? "\r\n" : "\n";
  }
  std::string longest(Text::kMaxLength, 'k');
  longest[5] = '!';
  // Ended, the last read short behind the bytes of earlier reads; or not.
  for (const std::string& all : {input + "\n\na\n", input + "unended\r"}) {
    for (const std::string& passphrase : {std::string(), std::string("Sec ret"),
                                          std::string(300, 'q') + "a", longest}) {
      for (const cli::Direction direction : {cli::Direction::Encode, cli::Direction::Decode}) {
        const Text phrase(passphrase);
        const Text passkey("1101100");
        const std::string expected = transformed_lines(all, direction, phrase, passkey);
        for (const std::size_t step : {std::size_t{1} << 20, std::size_t{4093}, std::size_t{7}}) {
          SCOPED_TRACE(passphrase.substr(0, 20) + ", reads of " + std::to_string(step));
          const auto [out, refused] = filtered(all, step, direction, phrase, passkey);
          EXPECT_EQ(refused, 0u);
          EXPECT_TRUE(out == expected);
        }
      }
    }
  }
}

// Lines up to the limit go out, and a longer one ends the run with the lines
// before it out: wherever its bytes are when it is found, in the read that
// holds its LF or long before it comes.
TEST(LineFilter, LinesUpToTheLimitPassALongerOneEndsTheRun) {
  const std::string longest(Text::kMaxLength, 'x');
  const struct {
    const char* name;
    std::string input;
    std::size_t given;    // the bytes of the lines that go out
    std::size_t refused;  // the number of the refused line, 0 for none
  } cases[] = {
      {"the longest line with LF", longest + "\n", 32768, 0},
      {"the longest line with CR LF", longest + "\r\n", 32769, 0},
      {"the longest line unended", "a\n" + longest, 32770, 0},
      {"one less and a CR, unended", longest.substr(1) + "\r", 32767, 0},
      {"one byte more, with LF", "a\n" + longest + "y\nb\n", 2, 2},
      {"the longest, then one byte more", longest + "\n" + longest + "y\n", 32768, 2},
      {"one byte more, with CR LF", longest + "y\r\n", 0, 1},
      {"a CR more before the CR LF", "a\r\n" + longest + "\r\r\n", 3, 2},
      {"one byte more, unended", "a\nb\n" + longest + "y", 4, 3},
      {"the longest and a CR, unended", longest + "\r", 0, 1},
      {"far longer, its LF in a later read", "a\n" + std::string(40000, 'z') + "\nb\n", 2, 2},
      {"far more", std::string(std::size_t{1} << 20, 'z') + "\n", 0, 1},
  };
  const Text passphrase("Secret");
  const Text passkey("10");
  for (const auto& c : cases) {
    // Reads of 32768 end the longest line's first read between its CR and its LF.
    for (const std::size_t step :
         {std::size_t{1} << 20, std::size_t{30000}, std::size_t{4093}, std::size_t{1000},
          std::size_t{32768}}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(step));
      const auto [out, refused] =
          filtered(c.input, step, cli::Direction::Encode, passphrase, passkey);
      EXPECT_EQ(refused, c.refused);
      EXPECT_TRUE(out == transformed_lines(c.input.substr(0, c.given), cli::Direction::Encode,
                                           passphrase, passkey));
    }
  }
}

}  // namespace
}  // namespace mero::filter

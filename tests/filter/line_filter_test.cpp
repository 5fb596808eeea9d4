// The line filter: each line transformed as one text, its line end kept, and
// the output handed on in large writes.

#include "filter/line_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace mero::filter

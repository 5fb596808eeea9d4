// The line filter: each line transformed as one text, its line end kept, and
// the output handed on in large writes.

#include "filter/line_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/transform.h"

#include "filter/string_source.h"

namespace mero::filter {
namespace {

// Joins all the bytes it is given and counts the calls, so a test can check the output and how
// finely it was cut up.
class RecordingSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override {
    written += bytes;
    ++writes;
  }
  std::string written;
  int writes = 0;
};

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

// The input is 50000 lines of 80 bytes, 4000000 in all, and encoding keeps that size. Output must
// leave in full buffers, with one extra write allowed for the partial buffer at the flush; a write
// for each line would make 50000.
TEST(LineFilter, WritesInLargePieces) {
  std::string input;
  for (int i = 0; i < 50000; ++i) input += std::string(79, 'a') + "\n";
  RecordingSink sink;
  OutputBuffer output(sink);
  LineFilter filter(cli::Direction::Encode, Text("k"), Text("1"), output);
  StringSource source(input);
  filter.run(source);
  output.flush();
  EXPECT_EQ(sink.written.size(), input.size());
  EXPECT_LE(static_cast<std::size_t>(sink.writes), input.size() / OutputBuffer::kSize + 1);
}

}  // namespace
}  // namespace mero::filter

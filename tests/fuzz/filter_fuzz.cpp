// The filter on any input, read in any chunks, under any passphrase and any
// accepted passkey: each line comes out as encode_text (or decode_text) of
// it with the line end it had, exactly as splitting the input at its LFs by
// hand gives; a line over the limit stops the output before it.

#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/transform.h"
#include "filter/line_filter.h"
#include "filter/string_source.h"
#include "fuzz_input.h"

namespace mero::fuzz {
namespace {

class StringSink final : public filter::ByteSink {
 public:
  void write(std::string_view bytes) override { written += bytes; }
  std::string written;
};

void run(FuzzInput& in) {
  const bool encoding = in.flag();
  const std::size_t step = in.number(1, 300);
  const std::string passphrase = in.bytes(40);
  std::string passkey;
  for (std::size_t i = 0, digits = in.number(1, 20); i < digits; ++i) {
    passkey += in.flag() ? '1' : '0';
  }
  // Now and then a line around the limit, made of one repeated byte.
  std::string input = in.bytes(3000);
  if (in.number(0, 7) == 0) {
    input.insert(in.number(0, static_cast<std::uint32_t>(input.size())),
                 std::string(in.number(32760, 32775), static_cast<char>(in.byte())));
  }
  input += in.rest();
  const std::string detail = "passphrase " + printable(passphrase) + "\npasskey " + passkey +
                             "\nstep " + std::to_string(step) + "\ninput " +
                             printable(input.substr(0, 300));

  std::string expected;
  bool refused = false;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t lf = input.find('\n', start);
    std::size_t end = lf == std::string::npos ? input.size() : lf;
    const std::size_t next = lf == std::string::npos ? input.size() : lf + 1;
    if (lf != std::string::npos && end > start && input[end - 1] == '\r') --end;
    if (end - start > Text::kMaxLength) {
      refused = true;
      break;
    }
    const Text line(std::string_view(input).substr(start, end - start));
    expected += (encoding ? encode_text(line, Text(passphrase), Text(passkey))
                          : decode_text(line, Text(passphrase), Text(passkey)))
                    .view();
    expected += input.substr(end, next - end);
    start = next;
  }

  StringSink sink;
  bool stopped = false;
  {
    filter::OutputBuffer output(sink);
    filter::LineFilter line_filter(encoding ? cli::Direction::Encode : cli::Direction::Decode,
                                   Text(passphrase), Text(passkey), output);
    filter::StringSource source(input, step);
    try {
      line_filter.run(source);
    } catch (const filter::LineTooLong&) {
      stopped = true;
    }
    output.flush();
  }
  FUZZ_EXPECT(stopped == refused, "a line over the limit, and only such a line, stops it",
              detail);
  FUZZ_EXPECT(sink.written == expected, "each line as the transform gives it, with its end",
              detail);
}

}  // namespace
}  // namespace mero::fuzz

FUZZ_TARGET(mero::fuzz::run)

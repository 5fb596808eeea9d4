#include "filter/line_filter.h"

#include <cstddef>

namespace mero::filter {

LineFilter::LineFilter(cli::Direction direction, const Text& passphrase, const Text& passkey,
                       OutputBuffer& output)
    : transform_(direction == cli::Direction::Encode ? PreparedTransform::Direction::Encode
                                                     : PreparedTransform::Direction::Decode,
                 passphrase, passkey),
      output_(output) {}

namespace {

// Hands on what the output holds before each read, which may wait: every
// line is out as soon as its input has come.
class ReadAfterOutput final : public ByteSource {
 public:
  ReadAfterOutput(ByteSource& source, OutputBuffer& output) : source_(source), output_(output) {}
  std::size_t read(char* into, std::size_t room) override {
    output_.flush();
    return source_.read(into, room);
  }

 private:
  ByteSource& source_;
  OutputBuffer& output_;
};

}  // namespace

// The line end is stored with the text, in the same room: the line costs
// its bytes and not a call more.
void LineFilter::run(ByteSource& source) {
  ReadAfterOutput flushing(source, output_);
  LineReader reader(flushing);
  while (const auto line = reader.next()) {
    const std::size_t text = line->text.size();
    const std::size_t size = text + line->end.size();
    char* const out = output_.room(size);
    transform_.transform(line->text, out);
    if (size > text) {
      out[size - 1] = '\n';
      if (size - text == 2) out[text] = '\r';
    }
    output_.commit(size);
  }
}

}  // namespace mero::filter

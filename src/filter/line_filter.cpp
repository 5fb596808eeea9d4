#include "filter/line_filter.h"

#include <cstddef>

#include "filter/line_feeds.h"

namespace mero::filter {

LineFilter::LineFilter(cli::Direction direction, const Text& passphrase, const Text& passkey,
                       OutputBuffer& output)
    : transform_(direction == cli::Direction::Encode ? PreparedTransform::Direction::Encode
                                                     : PreparedTransform::Direction::Decode,
                 passphrase, passkey, PreparedTransform::Listing::EveryPosition),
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

// A read's lines go out in one pass over its bytes: each line's text is
// found and transformed where it lies, then its end is copied, a few
// instructions a line more than the bytes themselves cost. What the loop
// works with is kept in locals: its byte stores could change any member.
void LineFilter::run(ByteSource& source) {
  ReadAfterOutput flushing(source, output_);
  LineReader reader(flushing);
  const PreparedTransform::Lookup transform = transform_.every_position();
  std::size_t line = 0;
  while (const auto lines = reader.next_lines()) {
    const char* const data = lines->bytes.data();
    const std::size_t size = lines->bytes.size();
    if (!lines->ended) {
      ++line;
      if (size > Text::kMaxLength) throw LineTooLong{line};
      transform(lines->bytes, output_.room(size));
      output_.commit(size);
      continue;
    }
    char* start = output_.room(0);
    char* out = start;
    char* room_end = start + output_.left();
    for (std::size_t begin = 0; begin < size;) {
      const std::size_t feed = line_feeds::first(data, begin, size);
      const bool cr = feed > begin && data[feed - 1] == '\r';
      const std::size_t text = feed - begin - static_cast<std::size_t>(cr);
      const std::size_t taken = feed + 1 - begin;
      ++line;
      if (text > Text::kMaxLength) {
        output_.commit(static_cast<std::size_t>(out - start));
        throw LineTooLong{line};
      }
      if (static_cast<std::size_t>(room_end - out) < taken) {
        output_.commit(static_cast<std::size_t>(out - start));
        start = out = output_.room(taken);
        room_end = start + output_.left();
      }
      transform({data + begin, text}, out);
      // The CR, where there is one, and the LF: both bytes are the line's end.
      out[text] = data[begin + text];
      out[taken - 1] = '\n';
      out += taken;
      begin = feed + 1;
    }
    output_.commit(static_cast<std::size_t>(out - start));
  }
}

}  // namespace mero::filter

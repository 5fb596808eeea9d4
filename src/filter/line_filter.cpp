#include "filter/line_filter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

using Positions = PreparedTransform::Positions;

// Whether a line of `before_feed` bytes before its LF has more than a text
// may have without the CR of a CR LF.
bool too_long(const char* line, std::size_t before_feed) {
  return before_feed > Text::kMaxLength &&
         before_feed - static_cast<std::size_t>(line[before_feed - 1] == '\r') > Text::kMaxLength;
}

// An empty output takes any line allowed, its last group and all.
static_assert(OutputBuffer::kSize > Text::kMaxLength + 2 + Positions::kGroup);

// A line this long with no LF yet is looked through by memchr; no shorter
// line can be too long.
constexpr std::size_t kLongLine = 256;

// Where a pass over whole lines stopped, how many it gave, and whether the
// line there is too long (or else there was no room for it).
struct Pass {
  std::size_t begin;
  char* out;
  std::size_t lines;
  bool too_long;
};

// Transforms the whole lines of data[begin, size) (the last byte a LF) to
// `out`, each with its line end, as many as `room` bytes take: each line
// gives as many bytes as it has, and its last group transformed may reach
// past it. Stops before a line that is longer than a text may be.
// The LFs are found a word at a time, each word's apart from where the lines
// start (the bytes after `size` may be read): finding the next line waits
// for nothing of the one before it. Each line's text is transformed where it
// lies and its LF copied, a few instructions a line more than its bytes
// cost. Nothing in it calls out but for a long line, and it works with
// locals alone (its byte stores could change any member), so that all it
// needs stays in registers.
Pass transform_lines(const PreparedTransform& prepared, const Positions transform,
                     const char* const data, const std::size_t size,
                     std::size_t begin, char* out, const std::size_t room) {
  const std::size_t stop =
      room > Positions::kGroup ? std::min(size, begin + room - Positions::kGroup) : begin;
  std::size_t lines = 0;
  for (std::size_t word = begin; word < stop; word += 8) {
    std::uint64_t feeds = line_feeds::found_in(line_feeds::word_at(data + word));
    if (feeds == 0 && word - begin >= kLongLine) {
      // A long line: memchr finds its end at its own pace, and the words
      // go on from the one that holds it.
      const std::size_t after = word + 8;
      const auto* const end =
          static_cast<const char*>(std::memchr(data + after, '\n', size - after));
      const std::size_t feed = static_cast<std::size_t>(end - data);
      const std::size_t before_feed = feed - begin;
      if (too_long(data + begin, before_feed)) return {begin, out, lines, true};
      if (feed >= stop) break;
      // Its text a turn of the passphrase at a time: their list is short
      // enough to stay at hand.
      const std::size_t text = before_feed - static_cast<std::size_t>(data[feed - 1] == '\r');
      prepared.transform({data + begin, text}, out);
      out[text] = data[begin + text];
      out[before_feed] = '\n';
      out += before_feed + 1;
      begin = feed + 1;
      ++lines;
      // The LFs after it in its word.
      word = after + ((feed - after) & ~std::size_t{7});
      feeds = line_feeds::found_in(line_feeds::word_at(data + word));
      feeds &= feeds - 1;
    }
    // The LFs at `stop` and after it are left for the next pass.
    if (stop - word < 8) feeds &= line_feeds::in_first(stop - word);
    for (; feeds != 0; feeds &= feeds - 1) {
      const std::size_t feed = word + line_feeds::first_byte(feeds);
      const std::size_t before_feed = feed - begin;
      // A CR before the LF is transformed with the text: it has no code,
      // and comes out as it went in.
      transform.in_groups(data + begin, before_feed, out);
      out[before_feed] = '\n';
      out += before_feed + 1;
      begin = feed + 1;
      ++lines;
    }
  }
  return {begin, out, lines, false};
}

}  // namespace

// A read's whole lines go out in passes that stop only where the output is
// full.
void LineFilter::run(ByteSource& source) {
  ReadAfterOutput flushing(source, output_);
  LineReader reader(flushing);
  const Positions transform = transform_.every_position();
  std::size_t line = 0;
  while (const auto lines = reader.next_lines()) {
    const char* const data = lines->bytes.data();
    const std::size_t size = lines->bytes.size();
    if (!lines->ended) {
      ++line;
      if (size > Text::kMaxLength) throw LineTooLong{line};
      transform.in_groups(data, size, output_.room(size + Positions::kGroup));
      output_.commit(size);
      continue;
    }
    for (std::size_t begin = 0; begin < size;) {
      char* const out = output_.room(0);
      const Pass pass =
          transform_lines(transform_, transform, data, size, begin, out, output_.left());
      output_.commit(static_cast<std::size_t>(pass.out - out));
      line += pass.lines;
      begin = pass.begin;
      if (pass.too_long) throw LineTooLong{line + 1};
      // The output is full: the rest goes into an empty one.
      if (begin < size) output_.flush();
    }
  }
}

}  // namespace mero::filter

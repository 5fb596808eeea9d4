#include "filter/line_reader.h"

#include <algorithm>
#include <cstring>

namespace mero::filter {
namespace {

constexpr std::size_t kMaxLength = Text::kMaxLength;
// The most bytes a line may take with its line end.
constexpr std::size_t kLongestLine = kMaxLength + 2;

}  // namespace

LineReader::LineReader(ByteSource& source)
    : source_(source), buffer_(kLongestLine + kChunk + kReadable) {}

std::optional<Lines> LineReader::next_lines() {
  for (;;) {
    const char* const data = buffer_.data();
    const std::size_t last = line_feeds::last(data, scanned_, end_);
    if (last != end_) {
      const Lines lines{{data + begin_, last + 1 - begin_}, true};
      begin_ = scanned_ = last + 1;
      return lines;
    }
    scanned_ = end_;
    const std::size_t waiting = end_ - begin_;
    // Even with a CR last, more than this before any LF is too much: the
    // line is given as it is, to be refused.
    if (waiting <= kMaxLength + 1 && !at_end_ && fill()) continue;
    if (waiting == 0 && at_end_) return std::nullopt;
    const Lines line{{data + begin_, waiting}, false};
    begin_ = scanned_ = end_;
    return line;
  }
}

bool LineReader::fill() {
  const std::size_t size = buffer_.size() - kReadable;
  if (size - end_ < kChunk) {
    // What waits is shorter than the longest line: the chunk fits behind it.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    scanned_ -= begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t got = source_.read(buffer_.data() + end_, std::min(kChunk, size - end_));
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  end_ += got;
  return true;
}

}  // namespace mero::filter

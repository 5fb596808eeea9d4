#include "filter/line_reader.h"

#include <cstring>

namespace mero::filter {
namespace {

constexpr std::size_t kMaxLength = Text::kMaxLength;
// The most bytes a line may take with its line end.
constexpr std::size_t kLongestLine = kMaxLength + 2;

}  // namespace

LineReader::LineReader(ByteSource& source)
    : source_(source), buffer_(kLongestLine + kChunk) {}

std::optional<Line> LineReader::next_read() {
  for (;;) {
    scanned_ = end_;
    const std::size_t waiting = end_ - begin_;
    // Even with a CR last, more than this before any LF is too much.
    if (waiting > kMaxLength + 1) throw LineTooLong{lines_ + 1};
    if (!at_end_ && fill()) {
      if (std::memchr(buffer_.data() + scanned_, '\n', end_ - scanned_) != nullptr) return next();
      continue;
    }
    if (waiting == 0) return std::nullopt;
    ++lines_;
    if (waiting > kMaxLength) throw LineTooLong{lines_};
    const Line line{{buffer_.data() + begin_, waiting}, {}};
    begin_ = scanned_ = end_;
    return line;
  }
}

bool LineReader::fill() {
  if (buffer_.size() - end_ < kChunk) {
    // What waits is shorter than the longest line: the chunk fits behind it.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    scanned_ -= begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  const std::size_t got = source_.read(buffer_.data() + end_, buffer_.size() - end_);
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  end_ += got;
  return true;
}

}  // namespace mero::filter

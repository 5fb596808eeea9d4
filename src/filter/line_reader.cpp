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

std::optional<Line> LineReader::next() {
  for (;;) {
    const char* const data = buffer_.data();
    const void* lf = std::memchr(data + scanned_, '\n', end_ - scanned_);
    if (lf != nullptr) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
      std::size_t text_end = at;
      if (text_end > begin_ && data[text_end - 1] == '\r') --text_end;
      ++lines_;
      if (text_end - begin_ > kMaxLength) throw LineTooLong{lines_};
      const Line line{{data + begin_, text_end - begin_}, {data + text_end, at + 1 - text_end}};
      begin_ = scanned_ = at + 1;
      return line;
    }
    scanned_ = end_;
    const std::size_t waiting = end_ - begin_;
    // Even with a CR last, more than this before any LF is too much.
    if (waiting > kMaxLength + 1) throw LineTooLong{lines_ + 1};
    if (!at_end_ && fill()) continue;
    if (waiting == 0) return std::nullopt;
    ++lines_;
    if (waiting > kMaxLength) throw LineTooLong{lines_};
    const Line line{{data + begin_, waiting}, {}};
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

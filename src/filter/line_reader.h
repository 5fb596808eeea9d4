#pragma once
// LineReader: the lines of one input, each with the line end it had (LF,
// CR LF, or none at the very end), read in large chunks into one buffer
// that never holds more than the longest line allowed and one chunk.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/wiped_string.h"

namespace mero::filter {

// Where the bytes come from. read() gives 0 at the end of the input and
// throws InputError when the input cannot be read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(char* into, std::size_t room) = 0;
};

struct InputError {
  int error;  // errno
};

// A line with more than Text::kMaxLength bytes before its end: nothing of it
// was given.
struct LineTooLong {
  std::size_t line;  // its number, from 1
};

struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // "\n", "\r\n" or "" (the last line, unended)
};

class LineReader {
 public:
  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

  explicit LineReader(ByteSource& source);

  // The next line, or nothing at the end of the input. The views stay valid
  // until the next call. Throws LineTooLong, and InputError from the source.
  // A line already waiting whole is given here, without a call: lines
  // may be a few bytes long, and each costs what this takes.
  std::optional<Line> next() {
    const char* const data = buffer_.data();
    const std::size_t at = line_feed_at(data, scanned_, end_);
    if (at == end_) return next_read();
    std::size_t text_end = at;
    if (text_end > begin_ && data[text_end - 1] == '\r') --text_end;
    ++lines_;
    if (text_end - begin_ > Text::kMaxLength) throw LineTooLong{lines_};
    const Line line{{data + begin_, text_end - begin_}, {data + text_end, at + 1 - text_end}};
    begin_ = scanned_ = at + 1;
    return line;
  }

 private:
  // Where the first LF of data[from, to) is, or `to`. The first words are
  // looked at here, eight bytes at a time, and the rest by memchr: a short
  // line is found without a call.
  static std::size_t line_feed_at(const char* data, std::size_t from, std::size_t to) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kLows = 0x7f7f7f7f7f7f7f7f;
    for (int word = 0; word < kWordsLookedAt && to - from >= 8; ++word, from += 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, data + from, 8);
      const std::uint64_t feeds = bytes ^ (kOnes * '\n');
      // The high bit of each byte that is 0 here, that is, a LF there: the
      // low seven bits carried into it, or the bit itself, say it is not.
      const std::uint64_t found = ~(((feeds & kLows) + kLows) | feeds | kLows);
      if (found != 0) return from + first_byte(found);
    }
    const void* lf = std::memchr(data + from, '\n', to - from);
    return lf == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(lf) - data);
  }
  static std::size_t first_byte(std::uint64_t found) {
    if constexpr (std::endian::native == std::endian::little) {
      return static_cast<std::size_t>(std::countr_zero(found)) / 8;
    } else {
      return static_cast<std::size_t>(std::countl_zero(found)) / 8;
    }
  }
  static constexpr int kWordsLookedAt = 2;

  // The next line where none waits whole: after more reads, or the last.
  std::optional<Line> next_read();
  // Reads one more chunk behind what is waiting; false at the end.
  bool fill();

  ByteSource& source_;
  // The waiting bytes are buffer_[begin_, end_); none of [begin_, scanned_)
  // is a LF. The buffer is wiped when it goes: it holds the texts.
  std::vector<char, WipingAllocator<char>> buffer_;
  std::size_t begin_ = 0;
  std::size_t scanned_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::size_t lines_ = 0;
};

}  // namespace mero::filter

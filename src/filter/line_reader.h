#pragma once
// LineReader: the lines of one input, each with the line end it had (LF,
// CR LF, or none at the very end), read in large chunks into one buffer
// that never holds more than the longest line allowed and one chunk.

#include <cstddef>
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
  std::optional<Line> next();

 private:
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

#pragma once
// LineReader: the lines of one input as they came, their line ends with
// them, read in large chunks into one buffer that never holds more than the
// longest line allowed and one chunk.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "filter/line_feeds.h"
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

// Lines as they came, their ends with them: every line that waits whole,
// the last byte a LF; or, unended, the bytes of one line that has no end yet
// and will have none or is longer than any line allowed already.
struct Lines {
  std::string_view bytes;
  bool ended;
};

class LineReader {
 public:
  // The most a read takes: as much as the filter writes at a time, so that
  // a read's lines go out in one write or two.
  static constexpr std::size_t kChunk = std::size_t{48} * 1024;

  explicit LineReader(ByteSource& source);

  // The lines that wait whole, at least one, after reads where none does;
  // then the last line unended; nothing at the end of the input. The view
  // stays valid until the next call; the caller splits the lines and keeps
  // them within the limit. Throws InputError from the source.
  std::optional<Lines> next_lines();
  // So many bytes after those next_lines() gives may be read, though they
  // are none of the lines: a search for a LF a word at a time need not stop
  // before the last word.
  static constexpr std::size_t kReadable = 8;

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
};

}  // namespace mero::filter

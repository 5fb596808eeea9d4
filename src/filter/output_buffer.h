#pragma once
// OutputBuffer: collects the filter's output and hands it on in large
// writes, not one a line. Its memory is wiped when it goes: it holds texts.

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/wiped_string.h"

namespace mero::filter {

// Where the output goes. write() takes all of `bytes` or throws OutputError.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

struct OutputError {
  int error;  // errno
};

// Writes are at most kSize bytes: a pipe holds 64 KiB, and a write that
// fills it waits there for the reader to take all of it, where one of three
// quarters leaves room for the next while the reader takes the last. It
// holds the longest line, with room to spare.
class OutputBuffer {
 public:
  static constexpr std::size_t kSize = std::size_t{48} * 1024;

  explicit OutputBuffer(ByteSink& sink) : sink_(sink), buffer_(kSize) {}

  // Room for `size` bytes (at most kSize) at the end of what is collected;
  // commit() then says how many of them were written.
  char* room(std::size_t size) {
    if (buffer_.size() - used_ < size) flush();
    return buffer_.data() + used_;
  }
  void commit(std::size_t size) { used_ += size; }
  // How many bytes there is room for behind what is collected.
  std::size_t left() const { return buffer_.size() - used_; }
  // Hands everything collected to the sink.
  void flush();

 private:
  ByteSink& sink_;
  std::vector<char, WipingAllocator<char>> buffer_;
  std::size_t used_ = 0;
};

}  // namespace mero::filter

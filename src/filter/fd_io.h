#pragma once
// The filter's descriptors: its inputs read from descriptors and its output
// written to one, through the Os, each error raised with its errno.

#include <cstddef>
#include <string_view>

#include "filter/line_reader.h"
#include "filter/output_buffer.h"

namespace mero::filter {

class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::size_t read(char* into, std::size_t room) override;

 private:
  int fd_;
};

// A standard output left non-blocking by whoever shares it is waited for.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

// An input file opened for reading: the descriptor, closed when it goes.
// Throws InputError when it cannot be opened.
class InputFile {
 public:
  explicit InputFile(const char* path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace mero::filter

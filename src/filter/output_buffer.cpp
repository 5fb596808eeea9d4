#include "filter/output_buffer.h"

#include <cstring>

namespace mero::filter {

char* OutputBuffer::room(std::size_t size) {
  if (buffer_.size() - used_ < size) flush();
  return buffer_.data() + used_;
}

void OutputBuffer::append(std::string_view bytes) {
  if (bytes.empty()) return;  // an unended line's end, which has no bytes at all
  if (bytes.size() > buffer_.size()) {
    flush();
    sink_.write(bytes);
    return;
  }
  std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
  commit(bytes.size());
}

void OutputBuffer::flush() {
  if (used_ == 0) return;
  // Emptied first: after a refused write nothing of it is handed on again.
  const std::size_t size = used_;
  used_ = 0;
  sink_.write({buffer_.data(), size});
}

}  // namespace mero::filter

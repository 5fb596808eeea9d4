#include "filter/output_buffer.h"

namespace mero::filter {

void OutputBuffer::flush() {
  if (used_ == 0) return;
  // Emptied first: after a refused write nothing of it is handed on again.
  const std::size_t size = used_;
  used_ = 0;
  sink_.write({buffer_.data(), size});
}

}  // namespace mero::filter

#pragma once
// StringSource: an input for the filter's readers made of given bytes,
// handed out in reads of at most `step` bytes, that counts what was taken.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>

#include "filter/line_reader.h"

namespace mero::filter {

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes,
                        std::size_t step = std::numeric_limits<std::size_t>::max())
      : bytes_(std::move(bytes)), step_(step) {}
  std::size_t read(char* into, std::size_t room) override {
    const std::size_t size = std::min({room, step_, bytes_.size() - taken_});
    if (size > 0) std::memcpy(into, bytes_.data() + taken_, size);
    taken_ += size;
    return size;
  }
  std::size_t taken() const { return taken_; }

 private:
  std::string bytes_;
  std::size_t step_;
  std::size_t taken_ = 0;
};

}  // namespace mero::filter

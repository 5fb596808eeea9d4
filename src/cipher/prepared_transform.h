#pragma once
// PreparedTransform: encode_text or decode_text for many texts under one
// passphrase and one passkey of 0s and 1s, worked out once as a byte table
// for each position of a text, so that each text costs a lookup per byte.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "text/wiped_string.h"

namespace mero {

class PreparedTransform {
 public:
  enum class Direction { Encode, Decode };

  // `passkey` holds only "0" and "1" and at least one of them, as the
  // dialogue accepts it; throws std::invalid_argument for any other.
  PreparedTransform(Direction direction, const Text& passphrase, const Text& passkey);

  // Writes exactly what encode_text (or decode_text) of `text` gives, which
  // has the text's length under such a passkey, to `out`. `text` is one
  // Text's bytes: at most Text::kMaxLength of them.
  void transform(std::string_view text, char* out) const;

 private:
  template <typename T>
  using Wiped = std::vector<T, WipingAllocator<T>>;
  // All of it tells of the secrets, so all of it is wiped when it goes.
  // A table of 256 output bytes for each operation and offset.
  Wiped<std::uint8_t> tables_;
  // For each position of a text, where its table starts.
  Wiped<std::uint32_t> positions_;
};

}  // namespace mero

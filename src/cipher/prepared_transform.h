#pragma once
// PreparedTransform: encode_text or decode_text under one passphrase and one
// passkey of 0s and 1s, worked out once as the byte table of each position,
// so that each text costs one lookup per byte. The filter prepares one for
// all its lines; the transform prepares one for its text.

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
  // A table of 256 output bytes for each offset added or subtracted, made
  // once for the whole program: they follow from the code table alone.
  const std::uint8_t* tables_;
  // Where the table of each position starts: for the first turn of the
  // passphrase cycle (the first first_turn_ of them), then for the
  // positions after it, which repeat with both cycles together (listed for
  // that period, repeated to a length that lets the loop run long stretches).
  // They tell of the passphrase and passkey, so they are wiped when they go.
  std::vector<std::uint16_t, WipingAllocator<std::uint16_t>> starts_;
  std::size_t first_turn_ = 0;
};

}  // namespace mero

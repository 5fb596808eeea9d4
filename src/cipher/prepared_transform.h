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

  // How many positions are listed one by one: those of the passphrase's
  // first turn and a few turns more, enough for one text; or every position
  // a text can have, for many texts, each then a single loop over its bytes.
  enum class Listing { Turns, EveryPosition };

  // `passkey` holds only "0" and "1" and at least one of them, as the
  // dialogue accepts it; throws std::invalid_argument for any other.
  PreparedTransform(Direction direction, const Text& passphrase, const Text& passkey,
                    Listing listing = Listing::Turns);

  // Writes exactly what encode_text (or decode_text) of `text` gives, which
  // has the text's length under such a passkey, to `out`. `text` is one
  // Text's bytes: at most Text::kMaxLength of them.
  void transform(std::string_view text, char* out) const;

  // The transform with every position listed, as a value that a loop over
  // many texts keeps in registers: its stores of output bytes would
  // otherwise make it load the tables' places anew for each text.
  struct Lookup {
    const std::uint8_t* tables;
    const std::uint16_t* starts;

    // out[k] = the entry of byte text[k] in the table that starts at
    // starts[k]. The output is written through a pointer of its own, so that
    // the compiler need not load the tables again after every store; four
    // positions a turn, so that the loop's own count costs little next to
    // the lookups.
    void operator()(std::string_view text, char* __restrict out) const {
      const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
      const std::size_t count = text.size();
      const auto symbol = [&](std::size_t k) {
        return static_cast<char>(tables[std::size_t{starts[k]} + std::size_t{in[k]}]);
      };
      std::size_t k = 0;
      for (; k + 4 <= count; k += 4) {
        out[k] = symbol(k);
        out[k + 1] = symbol(k + 1);
        out[k + 2] = symbol(k + 2);
        out[k + 3] = symbol(k + 3);
      }
      for (; k < count; ++k) out[k] = symbol(k);
    }
  };
  // With every position listed: any text of at most Text::kMaxLength bytes.
  Lookup every_position() const;

 private:
  // A table of 256 output bytes for each offset added or subtracted, made
  // once for the whole program: they follow from the code table alone.
  const std::uint8_t* tables_;
  // Where the table of each position starts: for the first turn of the
  // passphrase cycle (the first first_turn_ of them), then for the
  // positions after it, which repeat with both cycles together (listed for
  // that period, repeated to a length that lets the loop run long stretches).
  // Listing every position makes them all the first turn.
  // They tell of the passphrase and passkey, so they are wiped when they go.
  std::vector<std::uint16_t, WipingAllocator<std::uint16_t>> starts_;
  std::size_t first_turn_ = 0;
};

}  // namespace mero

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

  // How many positions are listed: those of the passphrase's first turn and
  // a few turns more, enough for one text; or, for many texts, every
  // position a text can have, each with its table's place.
  enum class Listing { Turns, EveryPosition };

  // `passkey` holds only "0" and "1" and at least one of them, as the
  // dialogue accepts it; throws std::invalid_argument for any other.
  PreparedTransform(Direction direction, const Text& passphrase, const Text& passkey,
                    Listing listing = Listing::Turns);

  // Writes exactly what encode_text (or decode_text) of `text` gives, which
  // has the text's length under such a passkey, to `out`. `text` is one
  // Text's bytes: at most Text::kMaxLength of them.
  void transform(std::string_view text, char* out) const;

  // The same with every position listed, as a value that a loop over many
  // texts keeps in registers (its stores of output bytes would otherwise
  // make it load the tables' places anew for each text), in groups of
  // kGroup bytes, the last group whole: the bytes after the text are read
  // and their output written (they are none of the text's), so that each
  // text costs as few turns and tests as it can.
  struct Positions {
    static constexpr std::size_t kGroup = 8;
    // The table of each position, a text's first byte's first.
    const std::uint8_t* const* table;

    // Each byte is looked up and stored in turn: with `out` free to alias
    // the rest, the compiler keeps that order, and does not gather a
    // group's bytes into one store, which takes more registers than a loop
    // has.
    [[gnu::always_inline]] void in_groups(const char* text, std::size_t count, char* out) const {
      const auto* in = reinterpret_cast<const unsigned char*>(text);
      const std::uint8_t* const* at = table;
      for (const char* const end = out + count; out < end;
           out += kGroup, in += kGroup, at += kGroup) {
        out[0] = static_cast<char>(at[0][in[0]]);
        out[1] = static_cast<char>(at[1][in[1]]);
        out[2] = static_cast<char>(at[2][in[2]]);
        out[3] = static_cast<char>(at[3][in[3]]);
        out[4] = static_cast<char>(at[4][in[4]]);
        out[5] = static_cast<char>(at[5][in[5]]);
        out[6] = static_cast<char>(at[6][in[6]]);
        out[7] = static_cast<char>(at[7][in[7]]);
      }
    }
  };
  // Throws std::logic_error unless every position is listed.
  Positions every_position() const;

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
  // With every position listed: the table of each, as a place in memory,
  // for Text::kMaxLength positions and those a last group reaches past them.
  std::vector<const std::uint8_t*, WipingAllocator<const std::uint8_t*>> tables_by_position_;
};

}  // namespace mero

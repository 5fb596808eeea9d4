#include "cipher/prepared_transform.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>

#include "cipher/code_steps.h"
#include "cipher/code_table.h"

namespace mero {
namespace {

constexpr std::size_t kBytes = 256;
// The positions after the first turn are listed for at least this many.
constexpr std::size_t kRun = 256;

// out[k] = the entry of byte in[k] in the table that starts at starts[k].
// The output is written through a pointer of its own, so that the compiler
// need not load the tables again after every store; four positions a turn,
// so that the loop's own count costs little next to the lookups.
void look_up(const std::uint8_t* tables, const std::uint16_t* starts, const unsigned char* in,
             char* __restrict out, std::size_t count) {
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

}  // namespace

// With every passkey digit "0" or "1", each position computes its code anew
// and every coded symbol gets an output symbol, so nothing carries over from
// the position before but the offset, which depends on the position alone:
// each position of a text has one table, chosen by its offset and digit.
// Both cycles run from the first position of every text: the passphrase's
// has a place past its end, which keeps the offset; the passkey's is as
// long as the passkey. The first turn of the passphrase starts from offset 0,
// every later one from the offset the turn before ended with.
PreparedTransform::PreparedTransform(Direction direction, const Text& passphrase,
                                     const Text& passkey) {
  if (passkey.empty()) throw std::invalid_argument("an empty passkey");
  for (std::size_t i = 0; i < passkey.size(); ++i) {
    if (passkey[i] != '0' && passkey[i] != '1') {
      throw std::invalid_argument("a passkey digit not 0 or 1");
    }
  }
  const bool encoding = direction == Direction::Encode;
  const auto& text_codes = encoding ? kCodeArrays.plain_codes : kCodeArrays.encoded_codes;
  const auto& output_symbols = encoding ? kCodeArrays.encoded_symbols : kCodeArrays.plain_symbols;
  const char adding_digit = encoding ? '1' : '0';

  const Text lowered = lower_case(passphrase);
  // The offsets of one turn of the passphrase cycle, from `offset` on.
  const auto turn_from = [&lowered](int offset, auto&& take) {
    for (std::size_t place = 0; place < lowered.size(); ++place) {
      if (const int code = kCodeArrays.passphrase_codes[lowered[place]]; code != 0) offset = code;
      take(offset);
    }
    take(offset);
    return offset;
  };

  // A pair of tables, adding then subtracting, for each offset that occurs.
  std::array<std::uint16_t, kSymbolCodes + 1> pair_of{};  // 0: none, else its start + 1
  std::size_t pairs = 0;
  const int last_offset = turn_from(0, [&](int offset) {
    std::uint16_t& pair = pair_of[static_cast<std::size_t>(offset)];
    if (pair == 0) pair = static_cast<std::uint16_t>(pairs++ * 2 * kBytes + 1);
  });
  tables_.resize(pairs * 2 * kBytes);
  for (int offset = 0; offset <= kSymbolCodes; ++offset) {
    const std::uint16_t pair = pair_of[static_cast<std::size_t>(offset)];
    if (pair == 0) continue;
    std::uint8_t* const table = tables_.data() + pair - 1;
    for (std::size_t byte = 0; byte < kBytes; ++byte) {
      const int code = text_codes[byte];
      if (code == 0) {  // passes through
        table[byte] = table[kBytes + byte] = static_cast<std::uint8_t>(byte);
        continue;
      }
      table[byte] = output_symbols[static_cast<std::size_t>(added(code, offset))];
      table[kBytes + byte] = output_symbols[static_cast<std::size_t>(subtracted(code, offset))];
    }
  }

  std::size_t digit = 0;
  const auto start_into = [&](Wiped<std::uint16_t>& starts) {
    return [&](int offset) {
      const bool adds = passkey[digit] == adding_digit;
      digit = digit + 1 == passkey.size() ? 0 : digit + 1;
      starts.push_back(static_cast<std::uint16_t>(pair_of[static_cast<std::size_t>(offset)] - 1 +
                                                  (adds ? 0 : kBytes)));
    };
  };
  const std::size_t cycle = lowered.size() + 1;
  first_turn_.reserve(cycle);
  turn_from(0, start_into(first_turn_));
  const std::size_t period = std::lcm(cycle, passkey.size());
  const std::size_t later = Text::kMaxLength > cycle ? Text::kMaxLength - cycle : 0;
  const std::size_t later_length = std::min(later, period * ((kRun + period - 1) / period));
  later_turns_.reserve(later_length + cycle);
  while (later_turns_.size() < later_length) turn_from(last_offset, start_into(later_turns_));
  later_turns_.resize(later_length);
  wipe_bytes(pair_of.data(), sizeof pair_of);
}

void PreparedTransform::transform(std::string_view text, char* out) const {
  if (text.size() > Text::kMaxLength) throw std::length_error("a text past its limit");
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t first = std::min(first_turn_.size(), text.size());
  look_up(tables_.data(), first_turn_.data(), in, out, first);
  for (std::size_t i = first; i < text.size(); i += later_turns_.size()) {
    look_up(tables_.data(), later_turns_.data(), in + i, out + i,
            std::min(later_turns_.size(), text.size() - i));
  }
}

}  // namespace mero

#include "cipher/prepared_transform.h"

#include <stdexcept>

#include "cipher/code_table.h"

namespace mero {
namespace {

constexpr std::uint32_t kBytes = 256;
constexpr std::uint32_t kOffsets = kSymbolCodes + 1;  // 0 to 74

// Each operation wraps once, as in the transform: codes and offsets are at
// most 74.
int added(int code, int offset) {
  const int sum = code + offset;
  return sum > kSymbolCodes ? sum - kSymbolCodes : sum;
}

int subtracted(int code, int offset) {
  const int difference = code - offset;
  return difference < 1 ? difference + kSymbolCodes : difference;
}

}  // namespace

// With every passkey digit "0" or "1", each position computes its code anew
// and every coded symbol gets an output symbol, so nothing carries over from
// the position before but the offset; and the offset depends only on the
// place in the passphrase's cycle (and on whether the first cycle is done).
PreparedTransform::PreparedTransform(Direction direction, const Text& passphrase,
                                     const Text& passkey)
    : tables_(2 * kOffsets * kBytes) {
  const bool encoding = direction == Direction::Encode;
  const auto& text_codes = encoding ? kCodeArrays.plain_codes : kCodeArrays.encoded_codes;
  const auto& output_symbols = encoding ? kCodeArrays.encoded_symbols : kCodeArrays.plain_symbols;
  const char adding_digit = encoding ? '1' : '0';

  for (std::uint32_t operation = 0; operation < 2; ++operation) {
    for (int offset = 0; offset < static_cast<int>(kOffsets); ++offset) {
      std::uint8_t* table = &tables_[(operation * kOffsets + static_cast<std::uint32_t>(offset)) *
                                     kBytes];
      for (std::uint32_t byte = 0; byte < kBytes; ++byte) {
        const int code = text_codes[byte];
        if (code == 0) {
          table[byte] = static_cast<std::uint8_t>(byte);  // passes through
          continue;
        }
        const int computed = operation == 0 ? added(code, offset) : subtracted(code, offset);
        table[byte] = output_symbols[static_cast<std::size_t>(computed)];
      }
    }
  }

  if (passkey.empty()) throw std::invalid_argument("an empty passkey");
  operations_.reserve(passkey.size());
  for (std::size_t i = 0; i < passkey.size(); ++i) {
    const unsigned char digit = passkey[i];
    if (digit != '0' && digit != '1') throw std::invalid_argument("a passkey digit not 0 or 1");
    operations_.push_back((digit == adding_digit ? 0 : 1) * kOffsets * kBytes);
  }

  // The cycle has a place past the passphrase's end, which keeps the offset.
  const Text lowered = lower_case(passphrase);
  const auto cycle = [&](int offset, Wiped<std::uint32_t>& places) {
    places.reserve(lowered.size() + 1);
    for (std::size_t i = 0; i < lowered.size(); ++i) {
      if (const int code = kCodeArrays.passphrase_codes[lowered[i]]; code != 0) offset = code;
      places.push_back(static_cast<std::uint32_t>(offset) * kBytes);
    }
    places.push_back(static_cast<std::uint32_t>(offset) * kBytes);
    return offset;
  };
  cycle(cycle(0, first_cycle_), later_cycles_);
}

void PreparedTransform::transform(std::string_view text, char* out) const {
  const std::uint8_t* const tables = tables_.data();
  const std::uint32_t* places = first_cycle_.data();
  const std::size_t cycle = first_cycle_.size();
  const std::size_t digits = operations_.size();
  std::size_t place = 0;
  std::size_t digit = 0;
  for (const char c : text) {
    const std::uint32_t byte = static_cast<unsigned char>(c);
    *out++ = static_cast<char>(tables[places[place] + operations_[digit] + byte]);
    if (++place == cycle) {
      place = 0;
      places = later_cycles_.data();
    }
    if (++digit == digits) digit = 0;
  }
}

}  // namespace mero

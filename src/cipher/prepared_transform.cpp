#include "cipher/prepared_transform.h"

#include <stdexcept>

#include "cipher/code_steps.h"
#include "cipher/code_table.h"

namespace mero {
namespace {

constexpr std::uint32_t kBytes = 256;
constexpr std::uint32_t kOffsets = kSymbolCodes + 1;  // 0 to 74

}  // namespace

// With every passkey digit "0" or "1", each position computes its code anew
// and every coded symbol gets an output symbol, so nothing carries over from
// the position before but the offset, which depends on the position alone:
// each position of a text has one table, chosen by its offset and digit.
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
  for (std::size_t i = 0; i < passkey.size(); ++i) {
    if (passkey[i] != '0' && passkey[i] != '1') {
      throw std::invalid_argument("a passkey digit not 0 or 1");
    }
  }

  // Both cycles run from the first position of every text: the passphrase's
  // has a place past its end, which keeps the offset; the passkey's is as
  // long as the passkey.
  const Text lowered = lower_case(passphrase);
  positions_.resize(Text::kMaxLength);
  std::size_t place = 0;
  std::size_t digit = 0;
  int offset = 0;
  for (std::uint32_t& position : positions_) {
    if (place < lowered.size()) {
      if (const int code = kCodeArrays.passphrase_codes[lowered[place]]; code != 0) offset = code;
      ++place;
    } else {
      place = 0;
    }
    const std::uint32_t operation = passkey[digit] == adding_digit ? 0 : 1;
    digit = digit + 1 == passkey.size() ? 0 : digit + 1;
    position = (operation * kOffsets + static_cast<std::uint32_t>(offset)) * kBytes;
  }
}

void PreparedTransform::transform(std::string_view text, char* out) const {
  if (text.size() > positions_.size()) throw std::length_error("a text past its limit");
  const std::uint8_t* const tables = tables_.data();
  const std::uint32_t* const positions = positions_.data();
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<char>(tables[positions[i] + static_cast<unsigned char>(text[i])]);
  }
}

}  // namespace mero

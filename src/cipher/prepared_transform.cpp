#include "cipher/prepared_transform.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <stdexcept>

#include "cipher/code_steps.h"
#include "cipher/code_table.h"
#include "text/ascii.h"

namespace mero {
namespace {

constexpr std::size_t kBytes = 256;
// The positions after the first turn are listed for at least this many.
constexpr std::size_t kRun = 256;
// How a position moves its code: by an offset from 0 to 74, added or
// subtracted. Each way has a table: those adding the offsets first, in
// order, then those subtracting them.
constexpr std::size_t kOffsets = kSymbolCodes + 1;
constexpr std::size_t kSubtracting = kOffsets * kBytes;
constexpr std::size_t start_of(int offset) { return static_cast<std::size_t>(offset) * kBytes; }
static_assert(2 * kSubtracting - kBytes <= UINT16_MAX, "every table's start fits a position's entry");

using MoveTables = std::array<std::uint8_t, 2 * kSubtracting>;

// Writes the output symbol of every coded text byte into `table`, its code
// moved by `moved`. The code table is one to one, so the text symbols of
// the codes 1 to 74 are all the bytes that have a code; every other byte
// keeps the value it has.
template <typename Moved>
void write_coded(std::uint8_t* table, const CodeArrays::SymbolByCode& text_symbols,
                 const CodeArrays::SymbolByCode& output_symbols, Moved moved) {
  for (int code = 1; code <= kSymbolCodes; ++code) {
    table[text_symbols[static_cast<std::size_t>(code)]] =
        output_symbols[static_cast<std::size_t>(moved(code))];
  }
}

// The output byte of every text byte under each way of moving: bytes
// without a code pass through.
MoveTables make_move_tables(const CodeArrays::SymbolByCode& text_symbols,
                            const CodeArrays::SymbolByCode& output_symbols) {
  MoveTables tables;
  for (int offset = 0; offset <= kSymbolCodes; ++offset) {
    std::uint8_t* const adding = tables.data() + start_of(offset);
    std::uint8_t* const subtracting = adding + kSubtracting;
    std::iota(adding, adding + kBytes, std::uint8_t{0});
    std::iota(subtracting, subtracting + kBytes, std::uint8_t{0});
    write_coded(adding, text_symbols, output_symbols,
                [offset](int code) { return added(code, offset); });
    write_coded(subtracting, text_symbols, output_symbols,
                [offset](int code) { return subtracted(code, offset); });
  }
  return tables;
}

// The tables follow from the code table alone and tell nothing of a
// passphrase or passkey, so each direction's are made once, when it is
// first prepared, and shared by every prepared transform.
const std::uint8_t* move_tables(PreparedTransform::Direction direction) {
  if (direction == PreparedTransform::Direction::Encode) {
    static const MoveTables encoding =
        make_move_tables(kCodeArrays.plain_symbols, kCodeArrays.encoded_symbols);
    return encoding.data();
  }
  static const MoveTables decoding =
      make_move_tables(kCodeArrays.encoded_symbols, kCodeArrays.plain_symbols);
  return decoding.data();
}

// A passphrase acts as the same one in lower case.
unsigned char lowered(unsigned char c) {
  return static_cast<unsigned char>(ascii::lower(static_cast<char>(c)));
}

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
// every later one from the offset the turn before ended with, so the later
// turns repeat with both cycles together.
PreparedTransform::PreparedTransform(Direction direction, const Text& passphrase,
                                     const Text& passkey, Listing listing)
    : tables_(move_tables(direction)) {
  if (passkey.empty()) throw std::invalid_argument("an empty passkey");
  for (std::size_t i = 0; i < passkey.size(); ++i) {
    if (passkey[i] != '0' && passkey[i] != '1') {
      throw std::invalid_argument("a passkey digit not 0 or 1");
    }
  }
  const char adding_digit = direction == Direction::Encode ? '1' : '0';

  const std::size_t cycle = passphrase.size() + 1;
  first_turn_ = std::min(cycle, Text::kMaxLength);
  const std::size_t period = std::lcm(cycle, passkey.size());
  const std::size_t later = Text::kMaxLength - first_turn_;
  starts_.resize(first_turn_ + std::min(later, period * ((kRun + period - 1) / period)));

  // The offsets first, a turn of the passphrase at a time (every turn after
  // the second is the second again), then each digit's choice of adding or
  // subtracting, a turn of the passkey at a time: no position waits for the
  // wrap of the one before.
  const std::size_t count = starts_.size();
  const auto turn_from = [&](std::size_t k, int offset) {
    const std::size_t end = std::min(count, k + passphrase.size());
    for (std::size_t place = 0; k < end; ++place, ++k) {
      const int code = kCodeArrays.passphrase_codes[lowered(passphrase[place])];
      offset = code != 0 ? code : offset;
      starts_[k] = static_cast<std::uint16_t>(start_of(offset));
    }
    if (k < count) starts_[k] = static_cast<std::uint16_t>(start_of(offset));
    return offset;
  };
  turn_from(first_turn_, turn_from(0, 0));
  for (std::size_t k = first_turn_ + cycle; k < count; k += cycle) {
    std::copy_n(starts_.begin() + static_cast<std::ptrdiff_t>(first_turn_),
                std::min(cycle, count - k), starts_.begin() + static_cast<std::ptrdiff_t>(k));
  }
  const std::string_view digits = passkey.view();
  for (std::size_t k = 0; k < count;) {
    const std::size_t turn_end = std::min(count, k + digits.size());
    for (std::size_t digit = 0; k < turn_end; ++digit, ++k) {
      const std::size_t way = digits[digit] == adding_digit ? 0 : kSubtracting;
      starts_[k] = static_cast<std::uint16_t>(starts_[k] + way);
    }
  }
  if (listing == Listing::EveryPosition) {
    // The later positions repeat after as many as are listed of them; the
    // longest passphrase has none, and what its last group reaches past the
    // longest text may use any table.
    const std::size_t later_length = count - first_turn_;
    tables_by_position_.resize(Text::kMaxLength + Positions::kGroup - 1, tables_);
    for (std::size_t k = 0; k < tables_by_position_.size(); ++k) {
      if (k >= count && later_length == 0) break;
      const std::size_t listed = k < count ? k : first_turn_ + (k - first_turn_) % later_length;
      tables_by_position_[k] = tables_ + starts_[listed];
    }
  }
}

void PreparedTransform::transform(std::string_view text, char* out) const {
  if (text.size() > Text::kMaxLength) throw std::length_error("a text past its limit");
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const std::uint16_t* const later_turns = starts_.data() + first_turn_;
  const std::size_t later_length = starts_.size() - first_turn_;
  const std::size_t first = std::min(first_turn_, text.size());
  look_up(tables_, starts_.data(), in, out, first);
  for (std::size_t i = first; i < text.size(); i += later_length) {
    look_up(tables_, later_turns, in + i, out + i, std::min(later_length, text.size() - i));
  }
}

PreparedTransform::Positions PreparedTransform::every_position() const {
  if (tables_by_position_.empty()) throw std::logic_error("not every position listed");
  return {tables_by_position_.data()};
}

}  // namespace mero

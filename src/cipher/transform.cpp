#include "cipher/transform.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

#include "cipher/code_steps.h"
#include "cipher/code_table.h"
#include "text/wiped_string.h"

namespace mero {
namespace {

// The three places where encoding and decoding differ.
struct Direction {
  const CodeArrays::CodeByByte& text_codes;
  char adding_digit;       // the passkey digit that adds the offset
  char subtracting_digit;  // the passkey digit that subtracts it
  const CodeArrays::SymbolByCode& output_symbols;
};

const Direction kEncoding = {kCodeArrays.plain_codes, '1', '0', kCodeArrays.encoded_symbols};
const Direction kDecoding = {kCodeArrays.encoded_codes, '0', '1', kCodeArrays.plain_symbols};

// Every working value other than the positions carries over from the position
// before when this one gives it nothing new: the offset when the passphrase
// symbol has no code, the computed code when the passkey symbol is neither
// "0" nor "1", the output symbol when the computed code names no symbol.
// Writes the output symbols at `out`; gives how many there are.
std::size_t transform_stepwise(std::string_view text, std::string_view passphrase,
                               std::string_view passkey, const Direction& direction,
                               char* out) {
  // The passphrase cycle has one position more than the passphrase: the empty
  // symbol past its end, which keeps the offset of its last character. An
  // empty passkey gives the empty symbol at every position.
  std::size_t passphrase_index = 0;
  std::size_t passkey_index = 0;
  int offset = 0;
  int computed_code = 0;
  bool has_output = false;
  unsigned char output_symbol = 0;
  char* const start = out;
  for (const char c : text) {
    const auto text_symbol = static_cast<unsigned char>(c);
    const int text_code = direction.text_codes[text_symbol];
    if (passphrase_index < passphrase.size()) {
      const int code =
          kCodeArrays.passphrase_codes[static_cast<unsigned char>(passphrase[passphrase_index])];
      if (code != 0) offset = code;
      ++passphrase_index;
    } else {
      passphrase_index = 0;
    }
    if (!passkey.empty()) {
      const char digit = passkey[passkey_index];
      if (digit == direction.adding_digit) {
        computed_code = added(text_code, offset);
      } else if (digit == direction.subtracting_digit) {
        computed_code = subtracted(text_code, offset);
      }
      passkey_index = passkey_index + 1 == passkey.size() ? 0 : passkey_index + 1;
    }
    if (computed_code >= 1 && computed_code <= kSymbolCodes) {
      output_symbol = direction.output_symbols[static_cast<std::size_t>(computed_code)];
      has_output = true;
    }
    if (text_code == 0) {
      output_symbol = text_symbol;
      has_output = true;
    }
    if (has_output) *out++ = static_cast<char>(output_symbol);
  }
  return static_cast<std::size_t>(out - start);
}

// When every passkey digit adds or subtracts, every position computes its
// code anew from its own text symbol, and that code (1 to 74 unless the
// symbol passes through) always names a symbol. Then each position gives
// exactly one output symbol, which depends on nothing but its text symbol,
// its offset and its digit: one lookup in a table made for that offset and
// digit. The offsets follow the passphrase cycle, the digits the passkey.
bool every_digit_computes(std::string_view passkey, const Direction& direction) {
  if (passkey.empty()) return false;
  for (const char digit : passkey) {
    if (digit != direction.adding_digit && digit != direction.subtracting_digit) return false;
  }
  return true;
}

// A table holds the output for every byte; each offset has two, adding and
// subtracting. A position's table starts at its offset's entry plus its
// digit's. The offsets repeat with the passphrase cycle from its second turn
// on (the first starts from offset 0, the later ones from the offset the
// turn before ended with), the digits with the passkey: from there on the
// tables' starts repeat with both cycles together, and are listed for that
// period, repeated up to kRun, so that the loop over the text runs long
// stretches without wrapping.
constexpr std::size_t kTableSize = 256;
constexpr std::size_t kRun = 512;

// Everything here comes from the passphrase and the passkey, so it is held
// in wiped memory: one block for the tables and the list of their starts.
using WipedEntries = std::vector<std::uint16_t, WipingAllocator<std::uint16_t>>;

// out[k] = the entry of byte in[k] in the table that starts at starts[k].
// The output is written through a pointer of its own, so that the compiler
// need not load the tables again after every store.
void look_up(const std::uint16_t* tables, const std::uint16_t* starts, const unsigned char* in,
             char* __restrict out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) out[k] = static_cast<char>(tables[starts[k] + in[k]]);
}

std::size_t transform_by_tables(std::string_view text, std::string_view passphrase,
                                std::string_view passkey, const Direction& direction,
                                char* out) {
  const std::size_t cycle = passphrase.size() + 1;
  // The offsets of one turn of the passphrase cycle, from `offset` on.
  const auto turn_from = [&](int offset, auto&& take) {
    for (const char symbol : passphrase) {
      const int code = kCodeArrays.passphrase_codes[static_cast<unsigned char>(symbol)];
      if (code != 0) offset = code;
      take(offset);
    }
    take(offset);
    return offset;
  };
  std::array<std::uint16_t, kSymbolCodes + 1> table_of{};  // 0: none, else its entry + 1
  std::size_t offsets_used = 0;
  const int last_offset = turn_from(0, [&](int offset) {
    std::uint16_t& table = table_of[static_cast<std::size_t>(offset)];
    if (table == 0) table = static_cast<std::uint16_t>(offsets_used++ * 2 * kTableSize + 1);
  });
  const std::size_t tables_length = offsets_used * 2 * kTableSize;
  const std::size_t later = text.size() > cycle ? text.size() - cycle : 0;
  const std::size_t period = std::lcm(cycle, passkey.size());
  const std::size_t later_length = std::min(later, period * ((kRun + period - 1) / period));
  WipedEntries entries;
  entries.reserve(tables_length + cycle + later_length);
  entries.resize(tables_length);
  for (int offset = 0; offset <= kSymbolCodes; ++offset) {
    const std::uint16_t entry = table_of[static_cast<std::size_t>(offset)];
    if (entry == 0) continue;
    std::uint16_t* table = entries.data() + entry - 1;
    for (std::size_t byte = 0; byte < kTableSize; ++byte) {
      const int code = direction.text_codes[byte];
      const auto symbol_of = [&](int computed) {
        return code == 0 ? byte : direction.output_symbols[static_cast<std::size_t>(computed)];
      };
      table[byte] = static_cast<std::uint16_t>(symbol_of(added(code, offset)));
      table[kTableSize + byte] = static_cast<std::uint16_t>(symbol_of(subtracted(code, offset)));
    }
  }
  // The table of each position: its offset's pair, and the second of them
  // for a subtracting digit.
  std::size_t digit = 0;
  const auto start_of = [&](int offset) {
    const bool adds = passkey[digit] == direction.adding_digit;
    digit = digit + 1 == passkey.size() ? 0 : digit + 1;
    entries.push_back(static_cast<std::uint16_t>(table_of[static_cast<std::size_t>(offset)] - 1 +
                                                 (adds ? 0 : kTableSize)));
  };
  turn_from(0, start_of);
  const std::size_t later_starts = entries.size();
  while (entries.size() < later_starts + later_length) {
    turn_from(last_offset, [&](int offset) {
      if (entries.size() < later_starts + later_length) start_of(offset);
    });
  }
  wipe_bytes(table_of.data(), sizeof table_of);

  const std::uint16_t* const tables = entries.data();
  const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t first = std::min(cycle, text.size());
  look_up(tables, tables + tables_length, in, out, first);
  for (std::size_t i = first; i < text.size(); i += later_length) {
    look_up(tables, tables + later_starts, in + i, out + i,
            std::min(later_length, text.size() - i));
  }
  return text.size();
}

// The result is written straight into its own Text, sized once: it is never
// longer than the text. It holds a plaintext either way, so it never passes
// through memory that is given back unwiped.
Text transform(const Text& text, const Text& passphrase_as_typed, const Text& passkey_text,
               const Direction& direction) {
  const Text lowered = lower_case(passphrase_as_typed);
  const std::string_view passphrase = lowered.view();
  const std::string_view passkey = passkey_text.view();
  Text result;
  char* const start = result.extend(text.size());
  const std::size_t written =
      every_digit_computes(passkey, direction)
          ? transform_by_tables(text.view(), passphrase, passkey, direction, start)
          : transform_stepwise(text.view(), passphrase, passkey, direction, start);
  result.drop_back(text.size() - written);
  return result;
}

}  // namespace

Text encode_text(const Text& text, const Text& passphrase, const Text& passkey) {
  return transform(text, passphrase, passkey, kEncoding);
}

Text decode_text(const Text& text, const Text& passphrase, const Text& passkey) {
  return transform(text, passphrase, passkey, kDecoding);
}

}  // namespace mero

#include "cipher/transform.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "cipher/code_table.h"

namespace mero {
namespace {

// The three places where encoding and decoding differ.
struct Direction {
  int (*text_code)(std::string_view symbol);
  char adding_digit;       // the passkey digit that adds the offset
  char subtracting_digit;  // the passkey digit that subtracts it
  std::optional<unsigned char> (*output_symbol)(int code);
};

constexpr Direction kEncoding = {plain_code, '1', '0', encoded_symbol};
constexpr Direction kDecoding = {encoded_code, '0', '1', plain_symbol};

// The next 1-based position in a cycle of `length` positions. A length of 0
// stays at 1, so an empty passkey reads its (empty) first symbol every time.
std::size_t next_position(std::size_t position, std::size_t length) {
  return position >= length ? 1 : position + 1;
}

// Each operation wraps once, on its own side only: codes and offsets are at
// most 74, so once is enough. A pass-through symbol (code 0) with offset 0
// thus gives 0 when adding but 74 when subtracting, and the next position may
// inherit that computed code.
int added(int code, int offset) {
  const int sum = code + offset;
  return sum > kSymbolCodes ? sum - kSymbolCodes : sum;
}

int subtracted(int code, int offset) {
  const int difference = code - offset;
  return difference < 1 ? difference + kSymbolCodes : difference;
}

// Every working value other than the positions carries over from the position
// before when this one gives it nothing new: the offset when the passphrase
// symbol has no code, the computed code when the passkey symbol is neither
// "0" nor "1", the output symbol when the computed code names no symbol.
Text transform(const Text& text, const Text& passphrase_as_typed, const Text& passkey,
               const Direction& direction) {
  const Text passphrase = lower_case(passphrase_as_typed);
  // The passphrase cycle has one position more than the passphrase: the empty
  // symbol past its end, which keeps the offset of its last character.
  const std::size_t passphrase_cycle = passphrase.size() + 1;
  std::size_t passphrase_position = 0;
  std::size_t passkey_position = 0;
  int offset = 0;
  int computed_code = 0;
  std::optional<unsigned char> output_symbol;
  Text result;
  for (std::size_t text_position = 1; text_position <= text.size(); ++text_position) {
    passphrase_position = next_position(passphrase_position, passphrase_cycle);
    passkey_position = next_position(passkey_position, passkey.size());
    const std::string_view text_symbol = symbol_at(text, text_position);
    const std::string_view passkey_symbol = symbol_at(passkey, passkey_position);

    const int text_code = direction.text_code(text_symbol);
    offset = passphrase_code(symbol_at(passphrase, passphrase_position)).value_or(offset);
    if (passkey_symbol.size() == 1 && passkey_symbol[0] == direction.adding_digit) {
      computed_code = added(text_code, offset);
    } else if (passkey_symbol.size() == 1 && passkey_symbol[0] == direction.subtracting_digit) {
      computed_code = subtracted(text_code, offset);
    }
    if (const auto symbol = direction.output_symbol(computed_code)) output_symbol = symbol;
    if (text_code == 0) output_symbol = static_cast<unsigned char>(text_symbol[0]);
    if (output_symbol) result.append(*output_symbol);
  }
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

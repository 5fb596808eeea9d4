#include "cipher/transform.h"

#include <cstddef>
#include <new>
#include <string_view>

#include "cipher/code_steps.h"
#include "cipher/code_table.h"
#include "cipher/prepared_transform.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"

namespace mero {
namespace {

// The three places where encoding and decoding differ.
struct Direction {
  PreparedTransform::Direction prepared;
  const CodeArrays::CodeByByte& text_codes;
  char adding_digit;       // the passkey digit that adds the offset
  char subtracting_digit;  // the passkey digit that subtracts it
  const CodeArrays::SymbolByCode& output_symbols;
};

const Direction kEncoding = {PreparedTransform::Direction::Encode, kCodeArrays.plain_codes, '1',
                             '0', kCodeArrays.encoded_symbols};
const Direction kDecoding = {PreparedTransform::Direction::Decode, kCodeArrays.encoded_codes, '0',
                             '1', kCodeArrays.plain_symbols};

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

// Every digit "0" or "1": then each position's symbol depends on nothing
// but its own text symbol, offset and digit, and a prepared transform's
// tables give it.
bool every_digit_computes(std::string_view passkey) {
  return !passkey.empty() && passkey.find_first_not_of("01") == std::string_view::npos;
}

// The result is written straight into its own Text, sized once: it is never
// longer than the text. It holds a plaintext either way, so it never passes
// through memory that is given back unwiped.
Text stepwise(const Text& text, const Text& passphrase_as_typed, const Text& passkey_text,
              const Direction& direction) {
  const Text lowered = lower_case(passphrase_as_typed);
  Text result;
  char* const start = result.extend(text.size());
  const std::size_t written = transform_stepwise(text.view(), lowered.view(), passkey_text.view(),
                                                 direction, start);
  result.drop_back(text.size() - written);
  return result;
}

// Under a passkey of 0s and 1s the result is as long as the text.
Text transform(const Text& text, const Text& passphrase_as_typed, const Text& passkey_text,
               const Direction& direction) {
  if (!every_digit_computes(passkey_text.view())) {
    return stepwise(text, passphrase_as_typed, passkey_text, direction);
  }
  Text result;
  char* const start = result.extend(text.size());
  try {
    const PreparedTransform prepared(direction.prepared, passphrase_as_typed, passkey_text);
    prepared.transform(text.view(), start);
  } catch (const std::bad_alloc&) {
    raise_failure(failure::kOutOfStringSpace);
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

Text encode_stepwise(const Text& text, const Text& passphrase, const Text& passkey) {
  return stepwise(text, passphrase, passkey, kEncoding);
}

Text decode_stepwise(const Text& text, const Text& passphrase, const Text& passkey) {
  return stepwise(text, passphrase, passkey, kDecoding);
}

}  // namespace mero

// Both transforms on any text, passphrase and passkey:
// - never a longer result than the text;
// - with a passkey of 0s and 1s (not empty): a result as long as the text,
//   each symbol of the alphabet encoded into the encoded alphabet (so never
//   a space or a comma) and every other byte in its place unchanged;
//   decoding gives back a text without "=" and "-", and encoding gives back
//   a text without space and comma that was decoded; each output symbol is
//   the one the code table gives for its position alone;
// - a passphrase in capitals acts as the same one in lower case.

#include <cstdint>
#include <string>
#include <string_view>

#include "cipher/code_table.h"
#include "cipher/transform.h"
#include "fuzz_input.h"

namespace mero::fuzz {
namespace {

constexpr std::string_view kPlain =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@";
constexpr std::string_view kEncoded =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=!'-./:;<>?@";

bool in_set(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

// Bytes drawn mostly from the alphabets, now and then any byte.
std::string symbols(FuzzInput& in, std::size_t most) {
  const std::size_t count = in.number(0, static_cast<std::uint32_t>(most));
  std::string out;
  for (std::size_t i = 0; i < count && !in.empty(); ++i) {
    const std::uint8_t choice = in.byte();
    if (choice < 0xE0) {
      out += (choice & 1) ? kPlain[choice % kPlain.size()] : kEncoded[choice % kEncoded.size()];
    } else {
      out += static_cast<char>(in.byte());
    }
  }
  return out;
}

std::string without(std::string text, std::string_view these, char instead) {
  for (char& c : text) {
    if (in_set(these, c)) c = instead;
  }
  return text;
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// With a passkey of 0s and 1s every position computes its code anew: its
// output is its symbol's code moved by the offset in force and its digit,
// or the byte itself when the symbol has no code. Worked out position by
// position with the code table's own lookups.
std::string by_positions(std::string_view text, std::string_view passphrase,
                         std::string_view passkey, bool encoding) {
  const std::string lowered = lower(std::string(passphrase));
  std::string out;
  int offset = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (at < lowered.size()) {
      if (const auto code = passphrase_code(std::string_view(lowered).substr(at, 1))) {
        offset = *code;
      }
      ++at;
    } else {
      at = 0;
    }
    const std::string_view symbol = text.substr(i, 1);
    const int code = encoding ? plain_code(symbol) : encoded_code(symbol);
    if (code == 0) {
      out += text[i];
      continue;
    }
    const bool adds = passkey[i % passkey.size()] == (encoding ? '1' : '0');
    int moved = adds ? code + offset : code - offset;
    if (moved > kSymbolCodes) moved -= kSymbolCodes;
    if (moved < 1) moved += kSymbolCodes;
    out += static_cast<char>(*(encoding ? encoded_symbol(moved) : plain_symbol(moved)));
  }
  return out;
}

void run(FuzzInput& in) {
  const std::string passphrase = symbols(in, 40);
  const bool binary = in.number(0, 3) != 0;
  std::string passkey;
  if (binary) {
    const std::size_t digits = in.number(1, 30);
    for (std::size_t i = 0; i < digits; ++i) passkey += in.flag() ? '1' : '0';
  } else {
    passkey = symbols(in, 30);
  }
  const std::string text = symbols(in, 2000);
  const std::string detail = "text " + printable(text.substr(0, 200)) + "\npassphrase " +
                             printable(passphrase) + "\npasskey " + printable(passkey);

  const Text encoded = encode_text(Text(text), Text(passphrase), Text(passkey));
  const Text decoded = decode_text(Text(text), Text(passphrase), Text(passkey));
  FUZZ_EXPECT(encoded.size() <= text.size() && decoded.size() <= text.size(),
              "never longer than the text", detail);
  FUZZ_EXPECT(encode_text(Text(text), Text(upper(passphrase)), Text(passkey)) ==
                  encode_text(Text(text), Text(lower(passphrase)), Text(passkey)),
              "capitals in the passphrase act as lower case", detail);
  if (!binary) return;

  FUZZ_EXPECT(encoded.size() == text.size() && decoded.size() == text.size(),
              "as long as the text", detail);
  FUZZ_EXPECT(encoded == by_positions(text, passphrase, passkey, true),
              "each encoded symbol is the code table's for its position", detail);
  FUZZ_EXPECT(decoded == by_positions(text, passphrase, passkey, false),
              "each decoded symbol is the code table's for its position", detail);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char in_text = text[i];
    const char out = static_cast<char>(encoded[i]);
    if (in_set(kPlain, in_text)) {
      FUZZ_EXPECT(in_set(kEncoded, out), "each symbol is encoded into the encoded alphabet",
                  detail + "\nat " + std::to_string(i));
    } else {
      FUZZ_EXPECT(out == in_text, "every other byte stays in its place",
                  detail + "\nat " + std::to_string(i));
    }
  }

  const std::string plain = without(text, "=-", '#');
  FUZZ_EXPECT(decode_text(encode_text(Text(plain), Text(passphrase), Text(passkey)),
                          Text(passphrase), Text(passkey)) == plain,
              "decoding gives back what was encoded", detail);
  const std::string coded = without(text, " ,", '#');
  FUZZ_EXPECT(encode_text(decode_text(Text(coded), Text(passphrase), Text(passkey)),
                          Text(passphrase), Text(passkey)) == coded,
              "encoding gives back what was decoded", detail);
}

}  // namespace
}  // namespace mero::fuzz

FUZZ_TARGET(mero::fuzz::run)

// Times encode_text + decode_text on the longest text a Text holds, next to
// a plain std::string and std::map version of the same transform measured in
// the same run, and checks that both give the same bytes.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "cipher/code_table.h"
#include "cipher/transform.h"

namespace {

using Clock = std::chrono::steady_clock;

// The straightforward version: maps from symbol to code and back, strings
// for every symbol, the steps written out one by one.
class NaiveCipher {
 public:
  // Codes start at 1, which leaves 0 free to mean "no code" in transform.
  NaiveCipher() {
    for (int code = 1; code <= mero::kSymbolCodes; ++code) {
      const char plain = static_cast<char>(*mero::plain_symbol(code));
      const char encoded = static_cast<char>(*mero::encoded_symbol(code));
      plain_codes_[std::string(1, plain)] = code;
      encoded_codes_[std::string(1, encoded)] = code;
      plain_symbols_[code] = std::string(1, plain);
      encoded_symbols_[code] = std::string(1, encoded);
    }
    // Runs after the loop above because it copies codes out of plain_codes_; operator[] on an
    // unfilled map would store 0 for each symbol. Digits, commas and other symbols outside this
    // list get no passphrase code.
    for (const char symbol : std::string("abcdefghijklmnopqrstuvwxyz !.?")) {
      passphrase_codes_[std::string(1, symbol)] = plain_codes_[std::string(1, symbol)];
    }
  }

  std::string encode(const std::string& text, const std::string& passphrase,
                     const std::string& passkey) const {
    return transform(text, passphrase, passkey, true);
  }
  std::string decode(const std::string& text, const std::string& passphrase,
                     const std::string& passkey) const {
    return transform(text, passphrase, passkey, false);
  }

 private:
  // Positions count from 1. One outside the text gives an empty string, which no map holds as a
  // key, so the step past the passphrase's end needs no special case.
  static std::string at(const std::string& text, std::size_t position) {
    return position >= 1 && position <= text.size() ? text.substr(position - 1, 1) : "";
  }
  static std::optional<int> find(const std::map<std::string, int>& codes, const std::string& s) {
    const auto found = codes.find(s);
    if (found == codes.end()) return std::nullopt;
    return found->second;
  }

  // Offsets depend on the passphrase and the position, not on the text, so decoding walks through
  // the same offsets as encoding and undoes each step. The passphrase comes by value because it is
  // lowercased here.
  std::string transform(const std::string& text, std::string passphrase,
                        const std::string& passkey, bool encoding) const {
    for (char& c : passphrase) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const long n = static_cast<long>(passphrase.size());
    const long m = static_cast<long>(passkey.size());
    // Zero means before the first symbol; each position is raised before it is used.
    long text_position = 0, passphrase_position = 0, passkey_position = 0;
    int offset = 0, computed = 0;
    std::string output, result;
    while (text_position < static_cast<long>(text.size())) {
      ++text_position;
      // The reset waits until the position has passed n, so a passphrase of 3 symbols gives
      // positions 1, 2, 3, 4, 1. Position 4 reads as empty and repeats the offset of position 3.
      if (passphrase_position > n) passphrase_position = 0;
      ++passphrase_position;
      // Here the cycle is exactly m long: 3 digits give 1, 2, 3, 1. The lengths are signed, so an
      // empty passkey makes m - 1 equal -1 and the position restarts at each symbol.
      if (passkey_position > m - 1) passkey_position = 0;
      ++passkey_position;
      const std::string symbol = at(text, static_cast<std::size_t>(text_position));
      const std::string phrase = at(passphrase, static_cast<std::size_t>(passphrase_position));
      const std::string key = at(passkey, static_cast<std::size_t>(passkey_position));
      const int code = find(encoding ? plain_codes_ : encoded_codes_, symbol).value_or(0);
      // A passphrase symbol without a code keeps the previous offset, or 0 if none has been found
      // yet.
      offset = find(passphrase_codes_, phrase).value_or(offset);
      // Decoding swaps the meaning of the two digits. For any other key symbol neither branch runs
      // and computed keeps its last value.
      const bool adds = encoding ? key == "1" : key == "0";
      const bool subtracts = encoding ? key == "0" : key == "1";
      if (adds) {
        computed = code + offset;
        // Code 70 with offset 10 gives 80, which wraps to 6; going back, 6 - 10 is -4, which wraps
        // to 70.
        if (computed > 74) computed -= 74;
      } else if (subtracts) {
        computed = code - offset;
        if (computed < 1) computed += 74;
      }
      const auto& symbols = encoding ? encoded_symbols_ : plain_symbols_;
      if (const auto found = symbols.find(computed); found != symbols.end()) output = found->second;
      // Comes after the lookup so that a symbol without a code replaces whatever was found and
      // passes through unchanged. It still uses up a passphrase and a passkey position.
      if (code == 0) output = symbol;
      result += output;
    }
    return result;
  }

  std::map<std::string, int> plain_codes_, encoded_codes_, passphrase_codes_;
  std::map<int, std::string> plain_symbols_, encoded_symbols_;
};

std::string sample_text() {
  const std::string plain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@";
  const std::string passing = "#\t\"$%&()*+[]^_`{|}~\x80\xE9";
  std::mt19937 random(7);
  std::string text;
  while (text.size() < mero::Text::kMaxLength) {
    const auto pick = random();
    // One draw decides both things: its last digit picks the set, the rest the symbol. 57 gives
    // plain[5], 'f'; 50 gives passing[5], '&'.
    text += pick % 10 == 0 ? passing[pick / 10 % passing.size()] : plain[pick / 10 % plain.size()];
  }
  return text;
}

// The fastest of `runs` timed calls of `round`, in nanoseconds per text byte.
template <typename Round>
double best_ns_per_byte(int runs, std::size_t bytes, Round round) {
  double best = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    round();
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    const double per_byte = took.count() / static_cast<double>(bytes);
    // The first run sets best outright, since a minimum taken against the initial 0 would stay 0.
    best = run == 0 ? per_byte : std::min(best, per_byte);
  }
  return best;
}

}  // namespace

int main() {
  const std::string text = sample_text();
  const std::string passphrase = "Correct Horse 7 battery, staple!";
  const std::string passkey = "1011001110";
  const mero::Text text_in(text), passphrase_in(passphrase), passkey_in(passkey);
  const NaiveCipher naive;

  const mero::Text encoded = mero::encode_text(text_in, passphrase_in, passkey_in);
  const mero::Text decoded = mero::decode_text(encoded, passphrase_in, passkey_in);
  const std::string naive_encoded = naive.encode(text, passphrase, passkey);
  const std::string naive_decoded = naive.decode(naive_encoded, passphrase, passkey);
  // Checked before any timing, so figures are printed only for two versions that agree and restore
  // the text.
  if (encoded.str() != naive_encoded || decoded.str() != naive_decoded ||
      decoded.str() != text) {
    std::fprintf(stderr, "transform_bench: the two versions disagree\n");
    return 1;
  }

  constexpr int kRuns = 50;
  // Adding up the decoded sizes gives each timed result a use, so the work cannot simply be
  // dropped.
  std::size_t sink = 0;
  const double mero_ns = best_ns_per_byte(kRuns, text.size(), [&] {
    const mero::Text e = mero::encode_text(text_in, passphrase_in, passkey_in);
    sink += mero::decode_text(e, passphrase_in, passkey_in).size();
  });
  const double naive_ns = best_ns_per_byte(kRuns, text.size(), [&] {
    sink += naive.decode(naive.encode(text, passphrase, passkey), passphrase, passkey).size();
  });

  std::printf("encode_text + decode_text, %zu bytes, best of %d runs\n", text.size(), kRuns);
  std::printf("%-6s  %s\n", "name", "ns/byte");
  std::printf("%-6s  %.2f\n", "mero", mero_ns);
  std::printf("%-6s  %.2f\n", "naive", naive_ns);
  // Two loops of 50 rounds must add up to 100 times the text's length; any other sum fails the
  // run.
  return sink == 2u * kRuns * text.size() ? 0 : 1;
}

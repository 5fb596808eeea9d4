#pragma once
// Where the LFs of a run of bytes are, looked for eight bytes at a time:
// the filter's lines may be a few bytes long, and a call for each costs
// more than finding it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mero::filter::line_feeds {

// A byte of 0x80 where `word` holds a LF, 0 elsewhere. The high bit of each
// byte that is 0 after the xor, that is, a LF there: the low seven bits
// carried into it, or the bit itself, say it is not. Nothing carries from one
// byte into the next, so every byte's answer is exact.
inline std::uint64_t found_in(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLows = 0x7f7f7f7f7f7f7f7f;
  const std::uint64_t feeds = word ^ (kOnes * '\n');
  return ~(((feeds & kLows) + kLows) | feeds | kLows);
}

// The eight bytes at `bytes` as a number whose lowest byte is the first, on
// any machine: the marks below count from a word's first byte, and clearing
// the lowest mark (`found &= found - 1`) takes the first LF away.
inline std::uint64_t word_at(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The marks of the first `count` bytes of a word (1 to 7).
inline std::uint64_t in_first(std::size_t count) {
  return (std::uint64_t{1} << (8 * count)) - 1;
}

// The place in its word of the first and of the last byte marked in `found`.
inline std::size_t first_byte(std::uint64_t found) {
  return static_cast<std::size_t>(std::countr_zero(found)) / 8;
}
inline std::size_t last_byte(std::uint64_t found) {
  return 7 - static_cast<std::size_t>(std::countl_zero(found)) / 8;
}

// Where the last LF of data[from, to) is, or `to` where there is none.
inline std::size_t last(const char* data, std::size_t from, std::size_t to) {
  std::size_t end = to;
  for (; end - from >= 8; end -= 8) {
    const std::uint64_t found = found_in(word_at(data + end - 8));
    if (found != 0) return end - 8 + last_byte(found);
  }
  for (; end > from; --end) {
    if (data[end - 1] == '\n') return end - 1;
  }
  return to;
}

}  // namespace mero::filter::line_feeds

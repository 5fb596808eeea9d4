#pragma once
// FuzzInput: reads a fuzzer's bytes as the choices a target makes (a number
// in a range, a run of bytes). Once the bytes run out every choice is the
// smallest one, so any input, however short, is a whole case.
//
// FUZZ_EXPECT: a property that must hold. When it does not, the message (and
// the detail, worked out only then) goes to standard error and the process
// aborts, which the fuzzer keeps as a crash and a replay of the corpus
// reports as a failed test.
//
// FUZZ_TARGET: the entry point of a target whose case is one call of
// `run_case` with the input read as a FuzzInput.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace mero::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ >= size_; }
  std::size_t left() const { return size_ - position_; }

  std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }
  bool flag() { return (byte() & 1) != 0; }

  // A number from `low` to `high` (both included), from as few bytes as the
  // range needs.
  std::uint32_t number(std::uint32_t low, std::uint32_t high) {
    const std::uint64_t range = std::uint64_t{high} - low + 1;
    std::uint64_t value = 0;
    for (std::uint64_t span = 1; span < range; span <<= 8) value = (value << 8) | byte();
    return low + static_cast<std::uint32_t>(value % range);
  }

  // Up to `most` bytes, as many as a leading count says.
  std::string bytes(std::size_t most) {
    const std::size_t count = number(0, static_cast<std::uint32_t>(most));
    return take(count);
  }
  // Exactly `count` bytes, or what is left.
  std::string take(std::size_t count) {
    if (count > left()) count = left();
    std::string out(reinterpret_cast<const char*>(data_ + position_), count);
    position_ += count;
    return out;
  }
  std::string rest() { return take(left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Bytes shown with their codes, for the message of a broken property.
inline std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
    }
  }
  return out;
}

[[noreturn]] inline void broken(const char* property, const std::string& detail = {}) {
  std::fprintf(stderr, "broken: %s\n%s\n", property, detail.c_str());
  std::abort();
}

}  // namespace mero::fuzz

// FUZZ_EXPECT(holds, property[, detail])
#define FUZZ_EXPECT(holds, ...)                      \
  do {                                               \
    if (!(holds)) ::mero::fuzz::broken(__VA_ARGS__); \
  } while (false)

#define FUZZ_TARGET(run_case)                                                         \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    mero::fuzz::FuzzInput in(data, size);                                             \
    run_case(in);                                                                     \
    return 0;                                                                         \
  }

#pragma once
// The ASCII rules the whole program shares: the only letter case it knows
// (A-Z and a-z; every other byte has none) and the control bytes it names.

namespace mero::ascii {

inline constexpr char kBackspace = 8;
inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kDel = 127;

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace mero::ascii

/*
 * Writes keys as text for test failure messages: describe() and PrintTo() both go through
 * described(), so a key reads the same alone and in a list.
 */
#include "support/keys.h"

#include <ostream>

namespace mero {
namespace {

std::string described_kind(const Key& key) {
  switch (key.kind) {
    case Key::Kind::Character:
      return "ch(" + std::to_string(key.code) + ")";
    case Key::Kind::Scan:
      return "sc(" + std::to_string(key.code) + ")";
    case Key::Kind::Break:
      return "break";
    case Key::Kind::EndOfInput:
      return "end";
  }
  return "?";
}

// A key of a paste carries its number: "ch(97)p1".
std::string described(const Key& key) {
  std::string text = described_kind(key);
  // Paste number 0 is a key outside any paste and adds nothing; pasted(ch(97), 2) gives
  // "ch(97)p2".
  if (key.paste != 0) text += "p" + std::to_string(key.paste);
  return text;
}

}  // namespace

std::string describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += described(key) + " ";
  return text;
}

void PrintTo(const Key& key, std::ostream* out) { *out << described(key); }

}  // namespace mero

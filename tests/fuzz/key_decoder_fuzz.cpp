// The key decoder on any byte stream, and on streams built of whole key
// sequences:
// - the same keys whether a stream arrives whole or torn into pieces that
//   come within the timeout of each other, with typed bytes read as UTF-8,
//   as ISO-8859-1 and as EUC-JP (whose characters take two bytes);
// - once the timeout has passed, no byte is left held back;
// - a stream of whole sequences gives exactly one key per sequence (a lone
//   Esc, Esc Esc and Esc with Ctrl-C their two), each key once its last byte
//   has come and not before: no key from half a sequence;
// - a control string (OSC, DCS, APC, PM, SOS, in ESC or C1 form) or a mouse
//   report, whatever it holds and however long, is one key without a
//   meaning: no byte of it ever becomes a typed character.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "support/keys.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/locale_charset.h"

namespace mero::fuzz {
namespace {

using terminal::KeyDecoder;
using Time = KeyDecoder::Time;
using std::chrono::milliseconds;

constexpr char kEsc = 27;

void drain(KeyDecoder& decoder, Time now, std::vector<Key>& keys) {
  while (const auto key = decoder.next(now)) keys.push_back(*key);
}

// --- any stream, whole or torn --------------------------------------------

void whole_or_torn(const std::string& stream, FuzzInput& splits,
                   const std::optional<terminal::TypedBytes>& typed) {
  const Time start{};
  KeyDecoder whole(typed);
  whole.feed(stream, start);
  std::vector<Key> whole_keys;
  drain(whole, start, whole_keys);
  drain(whole, start + KeyDecoder::kSequenceByteTime, whole_keys);
  FUZZ_EXPECT(!whole.deadline(), "no byte is held back after the timeout",
              printable(stream));

  KeyDecoder torn(typed);
  std::vector<Key> torn_keys;
  Time now = start;
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t piece = 1 + splits.number(0, 15);
    torn.feed(std::string_view(stream).substr(at, piece), now);
    at += piece;
    drain(torn, now, torn_keys);
    now += milliseconds(splits.number(0, KeyDecoder::kLoneEscTime.count() - 1));
  }
  drain(torn, now + KeyDecoder::kSequenceByteTime, torn_keys);
  FUZZ_EXPECT(torn_keys == whole_keys, "the same keys whole and torn",
              printable(stream) + "\nwhole: " + describe(whole_keys) +
                  "\ntorn:  " + describe(torn_keys));
}

// --- streams of whole sequences -------------------------------------------

// What one unit of the stream must give.
struct Expected {
  std::size_t count = 1;
  std::function<bool(const std::vector<Key>&)> matches;
};

struct Unit {
  std::string bytes;
  bool needs_pause = false;  // decided only once the timeout has passed
  Expected expected;
};

bool one_key_without_character(const std::vector<Key>& keys) {
  return keys.size() == 1 && !keys[0].is_character();
}

bool any_one_key(const std::vector<Key>& keys) { return keys.size() == 1; }

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

char32_t code_point(FuzzInput& in) {
  // Mostly code page 437 glyphs, so that characters are typed too.
  if (in.flag()) return terminal::cp437_codepoint(static_cast<std::uint8_t>(in.number(0x80, 0xFF)));
  char32_t c = in.number(0x80, 0x10FFFF);
  if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;  // no surrogates
  return c;
}

std::string csi_sequence(FuzzInput& in) {
  std::string s = "\x1b[";
  const std::size_t parameters = in.number(0, 12);
  for (std::size_t i = 0; i < parameters; ++i) s += static_cast<char>(in.number(0x30, 0x3F));
  const std::size_t intermediates = in.number(0, 2);
  for (std::size_t i = 0; i < intermediates; ++i) {
    char c = static_cast<char>(in.number(0x20, 0x2F));
    if (c == '$') c = ' ';  // rxvt's "CSI 2$" ends at '$': a final, not an intermediate
    s += c;
  }
  char final = static_cast<char>(in.number(0x40, 0x7E));
  if (final == '[' && s.size() == 2) final = '~';  // "CSI [" begins the Linux console's form
  if (final == 'M' && s.size() == 2) final = '~';  // "CSI M" begins a mouse report
  // "CSI 200 ~" and "CSI 201 ~" mark where a paste begins and ends: no key.
  if (final == '~' && (s == "\x1b[200" || s == "\x1b[201")) final = 'A';
  return s + final;
}

std::string ss3_sequence(FuzzInput& in) {
  std::string s = "\x1bO";
  const std::size_t parameters = in.number(0, 4);
  static constexpr std::string_view kParameterBytes = "0123456789;";
  for (std::size_t i = 0; i < parameters; ++i) {
    s += kParameterBytes[in.number(0, kParameterBytes.size() - 1)];
  }
  return s + static_cast<char>(in.number(0x40, 0x7E));
}

std::string linux_sequence(FuzzInput& in) {
  return std::string("\x1b[[") + static_cast<char>(in.number(0x40, 0x7E));
}

std::string any_sequence(FuzzInput& in) {
  switch (in.number(0, 2)) {
    case 0: return csi_sequence(in);
    case 1: return ss3_sequence(in);
    default: return linux_sequence(in);
  }
}

// A control string up to its terminator, or cut short when `terminated` is
// false. Its body holds any byte but what would end it (ESC, the terminators)
// and Ctrl-C, which is never swallowed.
std::string control_string(FuzzInput& in, bool terminated) {
  static constexpr std::string_view kIntroducers = "P]_^X";
  const char introducer = kIntroducers[in.number(0, kIntroducers.size() - 1)];
  const bool c1 = in.flag();
  std::string s = c1 ? std::string(1, static_cast<char>(introducer + 0x40))
                     : std::string{kEsc, introducer};
  const bool bel = introducer == ']' && in.flag();
  const std::size_t length = in.number(terminated ? 0 : 1, in.flag() ? 600 : 12);
  for (std::size_t i = 0; i < length; ++i) {
    auto byte = static_cast<std::uint8_t>(in.number(0, 0xFF));
    if (byte == kEsc || byte == kCtrlC || (introducer == ']' && byte == 7) || (c1 && byte == 0x9C)) {
      byte = 'x';
    }
    s += static_cast<char>(byte);
  }
  if (!terminated) return s;
  if (bel) return s + '\a';
  return s + (c1 && in.flag() ? std::string("\x9c") : std::string("\x1b\\"));
}

bool exactly_one_key_without_meaning(const std::vector<Key>& keys) {
  return keys.size() == 1 && keys[0] == Key::unknown();
}

Unit next_unit(FuzzInput& in) {
  Unit unit;
  switch (in.number(0, 12)) {
    case 0: {  // a byte below 0x80 outside any sequence: that character
      char c = static_cast<char>(in.number(0, 0x7F));
      if (c == kEsc) c = 'e';
      const Key key = Key::character(c == 127 ? 8 : static_cast<std::uint8_t>(c));
      unit.bytes = std::string(1, c);
      unit.expected.matches = [key](const std::vector<Key>& keys) {
        return keys.size() == 1 && keys[0] == key;
      };
      break;
    }
    case 1: {  // a character typed as UTF-8: its code page byte, or no character
      const char32_t c = code_point(in);
      unit.bytes = utf8(c);
      unit.expected.matches = [c](const std::vector<Key>& keys) {
        if (keys.size() != 1) return false;
        if (!keys[0].is_character()) return keys[0] == Key::unknown();
        return keys[0].code >= 32 && terminal::cp437_codepoint(keys[0].code) == c;
      };
      break;
    }
    case 2:  // CSI: never a character
      unit.bytes = csi_sequence(in);
      unit.expected.matches = one_key_without_character;
      break;
    case 3:  // SS3 (the keypad gives characters) and the Linux console's F1-F5
      unit.bytes = in.flag() ? ss3_sequence(in) : linux_sequence(in);
      unit.expected.matches = any_one_key;
      break;
    case 4: {  // Alt with a byte below 0x80 (ESC [, ESC O and the strings begin sequences)
      char c = static_cast<char>(in.number(0, 0x7F));
      if (c == '[' || c == 'O' || c == kEsc || std::string_view("P]_^X").find(c) != std::string_view::npos) {
        c = 'a';
      }
      unit.bytes = std::string{kEsc, c};
      if (c == 3) {
        // Ctrl-C is never swallowed: Esc, then the break key.
        unit.expected.count = 2;
        unit.expected.matches = [](const std::vector<Key>& keys) {
          return keys.size() == 2 && keys[0] == Key::character(27) && keys[1] == Key::character(3);
        };
      } else {
        unit.expected.matches = one_key_without_character;
      }
      break;
    }
    case 5:  // Alt with a whole sequence (rxvt) or a UTF-8 character
      unit.bytes = std::string(1, kEsc) + (in.flag() ? any_sequence(in) : utf8(code_point(in)));
      unit.expected.matches = one_key_without_character;
      break;
    case 6: {  // a sequence cut short, then a pause: one key that means nothing
      const std::string whole = any_sequence(in);
      unit.bytes = whole.substr(0, in.number(2, static_cast<std::uint32_t>(whole.size() - 1)));
      unit.needs_pause = true;
      if (unit.bytes == "\x1bO") {
        unit.expected.matches = [](const std::vector<Key>& keys) {
          return keys.size() == 1 && keys[0] == Key::scan(24);  // Alt-O
        };
      } else {
        unit.expected.matches = [](const std::vector<Key>& keys) {
          return keys.size() == 1 && keys[0] == Key::unknown();
        };
      }
      break;
    }
    case 7: {  // a UTF-8 character cut short, then a pause
      const std::string whole = utf8(code_point(in));
      unit.bytes = whole.substr(0, in.number(1, static_cast<std::uint32_t>(whole.size() - 1)));
      unit.needs_pause = true;
      unit.expected.matches = [](const std::vector<Key>& keys) {
        return keys.size() == 1 && keys[0] == Key::unknown();
      };
      break;
    }
    case 8: {  // Esc, or Esc twice, then a pause
      const std::size_t escapes = in.number(1, 2);
      unit.bytes = std::string(escapes, kEsc);
      unit.needs_pause = true;
      unit.expected.count = escapes;
      unit.expected.matches = [escapes](const std::vector<Key>& keys) {
        return keys == std::vector<Key>(escapes, Key::character(27));
      };
      break;
    }
    case 9:  // a whole control string
      unit.bytes = control_string(in, true);
      unit.expected.matches = exactly_one_key_without_meaning;
      break;
    case 10:  // a control string cut short by a pause
      unit.bytes = control_string(in, false);
      unit.needs_pause = true;
      unit.expected.matches = exactly_one_key_without_meaning;
      break;
    case 11: {  // an X10 mouse report: three raw bytes after CSI M
      unit.bytes = "\x1b[M" + in.take(3);
      unit.bytes.resize(6, ' ');
      // Each is 32 and more, never Ctrl-C, which would cut the report short.
      std::replace(unit.bytes.begin() + 3, unit.bytes.end(), '\x03', ' ');
      unit.expected.matches = exactly_one_key_without_meaning;
      break;
    }
    default:  // a pause between keys: nothing
      unit.needs_pause = true;
      unit.expected.count = 0;
      unit.expected.matches = [](const std::vector<Key>& keys) { return keys.empty(); };
      break;
  }
  return unit;
}

void whole_sequences(FuzzInput& in) {
  std::vector<Unit> units;
  while (!in.empty() && units.size() < 64) units.push_back(next_unit(in));

  std::string stream;
  for (const Unit& unit : units) stream += unit.bytes;

  KeyDecoder decoder;
  std::vector<Key> keys;
  std::size_t keys_due = 0;
  Time now{};
  for (const Unit& unit : units) {
    // A unit may arrive torn; its pieces come within the timeout.
    std::size_t at = 0;
    while (at < unit.bytes.size()) {
      const std::size_t piece = 1 + in.number(0, 7);
      decoder.feed(std::string_view(unit.bytes).substr(at, piece), now);
      at += piece;
      drain(decoder, now, keys);
      if (at < unit.bytes.size()) {
        FUZZ_EXPECT(keys.size() == keys_due, "no key before its sequence is complete",
                    printable(stream) + "\nkeys: " + describe(keys));
      }
      now += milliseconds(in.number(0, KeyDecoder::kLoneEscTime.count() - 1));
    }
    if (unit.needs_pause) {
      drain(decoder, now, keys);
      FUZZ_EXPECT(keys.size() == keys_due, "no key before the timeout decides",
                  printable(stream) + "\nkeys: " + describe(keys));
      now += KeyDecoder::kSequenceByteTime;
    }
    drain(decoder, now, keys);
    const std::vector<Key> given(keys.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min(keys_due, keys.size())),
                                 keys.end());
    FUZZ_EXPECT(keys.size() >= keys_due && unit.expected.matches(given),
                "each sequence gives its keys once it is complete",
                "unit " + printable(unit.bytes) + " of " + printable(stream) +
                    "\nkeys: " + describe(keys));
    keys_due += unit.expected.count;
  }
  drain(decoder, now + KeyDecoder::kSequenceByteTime, keys);
  FUZZ_EXPECT(keys.size() == keys_due && !decoder.deadline(), "no byte left over",
              printable(stream) + "\nkeys: " + describe(keys));
}

}  // namespace
}  // namespace mero::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mero::fuzz;
  // The tables are built once: iconv is slow to open.
  static const std::optional<mero::terminal::TypedBytes> kCharsets[] = {
      std::nullopt,
      mero::terminal::charset_named("ISO-8859-1").typed,
      mero::terminal::charset_named("EUC-JP").typed,
  };
  for (const auto& typed : kCharsets) {
    FuzzInput in(data, size);
    // The first bytes choose where the stream is torn; all of it is the stream.
    const std::string stream(reinterpret_cast<const char*>(data), size);
    whole_or_torn(stream, in, typed);
  }
  FuzzInput in(data, size);
  whole_sequences(in);
  return 0;
}

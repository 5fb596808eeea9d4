#include "terminal/locale_charset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/keys.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"

namespace mero::terminal {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLatin1 = "ISO-8859-1";
constexpr const char* kAscii = "ANSI_X3.4-1968";  // the C and POSIX locales

struct GlyphCase {
  const char* charset;
  std::uint8_t byte;
  std::string_view sent;
};

TEST(LocaleCharset, EachGlyphGoesOutInTheCharsetOrAsAQuestionMark) {
  // The code page byte is the index and sent is the entry: 0x82 gives the single byte E9 in
  // ISO-8859-1, a question mark in ASCII, and the two-byte form in UTF-8.
  const GlyphCase cases[] = {
      {kLatin1, 0x82, "\xE9"},   // é
      {kLatin1, 0xF1, "\xB1"},   // ±
      {kLatin1, 0x14, "\xB6"},   // ¶, the glyph of a control code
      {kLatin1, 0xFF, "\xA0"},   // no-break space
      {kLatin1, 0xB0, "?"},      // ░
      {kLatin1, 0x01, "?"},      // ☺
      {kLatin1, 0x7F, "?"},      // ⌂
      {kLatin1, 0x00, " "},
      {kLatin1, 0x41, "A"},
      {kAscii, 0x82, "?"},
      {kAscii, 0x14, "?"},
      {kAscii, 0x7E, "~"},
      {kAscii, 0x00, " "},
      // KOI8-R holds ─ as 0x80, a C1 control to many terminals: never sent.
      {"KOI8-R", 0xC4, "?"},
      {"KOI8-R", 0xCD, "\xA0"},  // ═
      {"KOI8-R", 0xE3, "?"},     // π is not in it
      // A charset the C library does not know is written as ASCII.
      {"NO-SUCH-CHARSET", 0x82, "?"},
      {"NO-SUCH-CHARSET", 0x61, "a"},
      {"UTF-8", 0x82, "\u00E9"},
      {"utf8", 0xB0, "\u2591"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(charset_named(c.charset).glyphs[c.byte], c.sent)
        << c.charset << " byte " << int(c.byte);
  }
}

TEST(LocaleCharset, OutsideUtf8EveryCellIsOnePrintableByte) {
  // EUC-JP is the hard case: it has two-byte characters, and none of them may be sent for a single
  // cell.
  for (const char* name : {kLatin1, kAscii, "KOI8-R", "ISO-8859-7", "EUC-JP", "NO-SUCH-CHARSET"}) {
    const Charset charset = charset_named(name);
    for (int b = 0; b < 256; ++b) {
      const std::string& sent = charset.glyphs[static_cast<std::size_t>(b)];
      ASSERT_EQ(sent.size(), 1u) << name << " byte " << b;
      const auto byte = static_cast<unsigned char>(sent[0]);
      // Rules out the C0 controls, DEL at 0x7F and the C1 controls from 0x80 to 0x9F.
      EXPECT_TRUE((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0) << name << " byte " << b;
    }
  }
}

struct TypedCase {
  const char* charset;
  std::uint8_t typed;
  TypedByte::Kind kind;
  // Checked only for Kind::Character; the zeros beside the other kinds are filler.
  std::uint8_t cp437;
};

TEST(LocaleCharset, TypedBytesStandForTheCodePageByteOfTheirCharacter) {
  using Kind = TypedByte::Kind;
  const TypedCase cases[] = {
      {kLatin1, 0xE9, Kind::Character, 0x82},  // é
      {kLatin1, 0xB1, Kind::Character, 0xF1},  // ±
      {kLatin1, 0xA0, Kind::Character, 0xFF},  // no-break space
      {kLatin1, 0xC0, Kind::Lacking, 0},       // À has no byte in code page 437
      {kLatin1, 0xB6, Kind::Lacking, 0},       // ¶ would be byte 20, a control code
      {kLatin1, 0x85, Kind::Lacking, 0},       // a C1 control
      // The C locale: what terminals send there is ISO-8859-1.
      {kAscii, 0xE9, Kind::Character, 0x82},
      // No codeset at all (the locale could not be set): as the C locale.
      {"", 0xE9, Kind::Character, 0x82},
      {"KOI8-R", 0x80, Kind::Character, 0xC4},  // ─
      {"KOI8-R", 0xC1, Kind::Lacking, 0},       // а, Cyrillic
      {"EUC-JP", 0xA4, Kind::Lead, 0},          // the first byte of a kana
  };
  for (const auto& c : cases) {
    const auto& typed = charset_named(c.charset).typed;
    ASSERT_TRUE(typed.has_value()) << c.charset;
    const TypedByte got = (*typed)[c.typed - 0x80u];
    EXPECT_EQ(got.kind, c.kind) << c.charset << " byte " << int(c.typed);
    if (c.kind == Kind::Character) {
      EXPECT_EQ(got.cp437, c.cp437) << c.charset << " byte " << int(c.typed);
    }
  }
  EXPECT_FALSE(charset_named("UTF-8").typed.has_value());
}

struct DecodeCase {
  const char* name;
  const char* charset;
  std::string_view bytes;
  std::vector<Key> keys;
};

TEST(LocaleCharset, TheKeyDecoderReadsTypedBytesInTheCharset) {
  const Key unknown = Key::unknown();
  const DecodeCase cases[] = {
      {"a Latin-1 letter", kLatin1, "caf\xE9", {ch('c'), ch('a'), ch('f'), ch(0x82)}},
      {"a character code page 437 lacks", kLatin1, "\xC0x", {unknown, ch('x')}},
      {"Alt with a Latin-1 letter", kLatin1, "\x1b\xE9", {unknown}},
      {"a Latin-1 byte after a sequence", kLatin1, "\x1b[D\xE9", {sc(75), ch(0x82)}},
      {"UTF-8 é is two Latin-1 characters code page 437 lacks", kLatin1, "\xC3\xA9", {unknown, unknown}},
      {"the C locale", kAscii, "\xE9", {ch(0x82)}},
      {"a two-byte character", "EUC-JP", "\xA4\xA2z", {unknown, ch('z')}},
      {"ESC cuts a two-byte character short", "EUC-JP", "\xA4\x1b[C", {unknown, sc(77)}},
      {"Ctrl-C is never a second byte", "EUC-JP", "\xA4\x03", {unknown, ch(3)}},
      {"DEL is never a second byte", "EUC-JP", "\xA4\x7f", {unknown, ch(8)}},
      {"a control string in Latin-1", kLatin1, "\x1b]2;caf\xE9\x07\xE9", {unknown, ch(0x82)}},
      {"a control string in C1 form", kLatin1, "\x9d" "2;t\x9c\xE9", {unknown, ch(0x82)}},
      {"a C1 byte that is a character of the charset", "KOI8-R", "\x90\x9d", {ch(0xB0), ch(0xFD)}},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(charset_named(c.charset).typed);
    const auto now = KeyDecoder::Time{} + 1h;
    decoder.feed(c.bytes, now);
    std::vector<Key> keys;
    while (auto key = decoder.next(now)) keys.push_back(*key);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// The charset is taken from the environment's locale once; the program
// then goes on in the C locale, where no library call reads a byte of a
// text as part of a multibyte character.
TEST(LocaleCharset, TheEnvironmentsLocaleIsReadThenLeft) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale here";
  std::setlocale(LC_CTYPE, "C");
  const char* const found = std::getenv("LC_ALL");
  const std::string before = found != nullptr ? found : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  const Charset charset = locale_charset();
  const std::string left = std::setlocale(LC_CTYPE, nullptr);
  if (found != nullptr) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(charset.glyphs[0x82], "\u00E9") << "the locale's charset was not read";
  EXPECT_EQ(left, "C");
}

}  // namespace
}  // namespace mero::terminal

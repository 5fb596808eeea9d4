#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mero::terminal {
namespace {

struct GlyphCase {
  std::uint8_t byte;
  const char* utf8;
};

TEST(Cp437, GlyphsOfTheBytesThatMatter) {
  const GlyphCase cases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0A, "\u25D9"},
      {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {0x20, " "},      {0x41, "A"},
      {0x7E, "~"},      {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x9B, "\u00A2"},
      {0xB0, "\u2591"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_utf8(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

TEST(Cp437, NoGlyphIsAControlByte) {
  // A glyph must never carry a C0 control, DEL or a C1 control to the
  // terminal; in UTF-8 a C1 control would be the two bytes C2 80..C2 9F.
  for (int b = 0; b < 256; ++b) {
    const std::string g{cp437_utf8(static_cast<std::uint8_t>(b))};
    ASSERT_FALSE(g.empty());
    for (unsigned char ch : g) {
      EXPECT_GE(ch, 0x20) << "byte " << b;
      EXPECT_NE(ch, 0x7F) << "byte " << b;
    }
    if (g.size() == 2) {
      EXPECT_FALSE(g[0] == '\xC2' && static_cast<unsigned char>(g[1]) < 0xA0)
          << "byte " << b;
    }
  }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    const auto back = cp437_from_codepoint(cp437_codepoint(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, b);
  }
}

TEST(Cp437, CodepointsWithoutAGlyph) {
  for (char32_t c : {U'\0', U'\x1B', U'\x7F', U'\u20AC', U'\u4E2D', U'\U0001F600'}) {
    EXPECT_FALSE(cp437_from_codepoint(c).has_value()) << std::hex << unsigned(c);
  }
}

// A glyph typed (as UTF-8, or in the terminal's charset) is its byte only
// where that byte is no control code: the glyphs of 1 to 31 would act as
// Ctrl-A to Ctrl-_ (31 moves the cursor in the console), so they are no key.
TEST(Cp437, TypedGlyphsOfControlCodesAreNone) {
  const struct {
    char32_t typed;
    std::optional<std::uint8_t> byte;
  } cases[] = {
      {U'\u263A', std::nullopt}, {U'\u2190', std::nullopt}, {U'\u25B2', std::nullopt},
      {U'\u25BC', std::nullopt}, {U' ', 0x20},               {U'\u00C7', 0x80},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_typed(c.typed), c.byte) << std::hex << unsigned(c.typed);
  }
}

}  // namespace
}  // namespace mero::terminal

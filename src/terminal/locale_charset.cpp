#include "terminal/locale_charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "os/os.h"
#include "terminal/cp437.h"

namespace mero::terminal {
namespace {

// The C library's internal form of characters for iconv: one code point
// as four bytes, least significant first.
constexpr const char* kCodePoints = "UTF-32LE";
constexpr const char* kLatin1 = "ISO-8859-1";

std::string code_point_bytes(char32_t c) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return bytes;
}

char32_t code_point_of(const std::string& bytes) {
  char32_t c = 0;
  for (std::size_t i = 0; i < 4; ++i) c |= char32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return c;
}

// Upper case without '-' and '_': "utf8" and "UTF-8" name one charset.
std::string plain_name(std::string_view name) {
  std::string plain;
  for (const char c : name) {
    if (c == '-' || c == '_') continue;
    plain += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return plain;
}

bool is_utf8(std::string_view name) { return plain_name(name) == "UTF8"; }

bool is_ascii(std::string_view name) {
  const std::string plain = plain_name(name);
  return plain == "ANSIX3.41968" || plain == "ASCII" || plain == "USASCII" || plain.empty();
}

// One iconv conversion, closed when it goes away.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (opened()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure is (iconv_t)-1
  bool opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  struct Result {
    std::optional<std::string> bytes;  // nothing when refused
    bool incomplete = false;           // refused as the start of a longer character
  };
  // Converts `in` whole, from the initial shift state.
  Result convert(const std::string& in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string source = in;
    char out[16];
    char* from = source.data();
    std::size_t from_left = source.size();
    char* to = out;
    std::size_t to_left = sizeof out;
    if (iconv(cd_, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) {
      return {std::nullopt, errno == EINVAL};
    }
    if (iconv(cd_, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) return {};
    return {std::string(out, static_cast<std::size_t>(to - out)), false};
  }

 private:
  iconv_t cd_;
};

// A byte that may stand for a glyph: printable, and never a C1 control,
// which a terminal may act on.
bool printable(unsigned char byte) { return (byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0; }

// The glyph as one printable byte of the charset, else "?". ASCII needs no
// conversion.
std::string glyph_bytes(Converter& to_charset, char32_t glyph) {
  constexpr char kLacking = '?';
  if (glyph < 0x80) {
    return std::string(1, glyph >= 0x20 && glyph <= 0x7E ? static_cast<char>(glyph) : kLacking);
  }
  if (to_charset.opened()) {
    auto bytes = to_charset.convert(code_point_bytes(glyph)).bytes;
    if (bytes && bytes->size() == 1 && printable(static_cast<unsigned char>((*bytes)[0]))) {
      return std::move(*bytes);
    }
  }
  return std::string(1, kLacking);
}

Glyphs glyphs_in(const char* codeset) {
  Converter to_charset(codeset, kCodePoints);
  Glyphs glyphs;
  for (std::size_t b = 0; b < glyphs.size(); ++b) {
    glyphs[b] = glyph_bytes(to_charset, cp437_codepoint(static_cast<std::uint8_t>(b)));
  }
  return glyphs;
}

// What each byte above 127 stands for when typed in `codeset`.
TypedBytes typed_in(const char* codeset) {
  Converter from_charset(kCodePoints, codeset);
  Converter from_latin1(kCodePoints, kLatin1);
  Converter& convert = from_charset.opened() ? from_charset : from_latin1;
  TypedBytes typed{};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto result = convert.convert(std::string(1, static_cast<char>(0x80 + i)));
    if (result.incomplete) {
      typed[i].kind = TypedByte::Kind::Lead;
    } else if (result.bytes && result.bytes->size() == 4) {
      if (const auto byte = cp437_typed(code_point_of(*result.bytes))) {
        typed[i] = TypedByte{TypedByte::Kind::Character, *byte};
      }
    }
  }
  return typed;
}

}  // namespace

Charset charset_named(std::string_view codeset) {
  if (is_utf8(codeset)) return utf8_charset();
  const std::string name = is_ascii(codeset) ? std::string("ANSI_X3.4-1968") : std::string(codeset);
  return Charset{glyphs_in(name.c_str()), typed_in(is_ascii(codeset) ? kLatin1 : name.c_str())};
}

Charset locale_charset() { return charset_named(os::system().locale_codeset()); }

}  // namespace mero::terminal

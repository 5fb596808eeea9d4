/*
 * Builds the UTF-8 charset from the code page 437 glyphs.
 */
#include "terminal/charset.h"

#include "terminal/cp437.h"

namespace mero::terminal {

const Charset& utf8_charset() {
  // Built on the first call; later calls return the same object.
  static const Charset charset = [] {
    Charset utf8;
    for (std::size_t b = 0; b < utf8.glyphs.size(); ++b) {
      utf8.glyphs[b] = cp437_utf8(static_cast<std::uint8_t>(b));
    }
    return utf8;
  }();
  return charset;
}

}  // namespace mero::terminal

#pragma once
// The terminal's charset as the locale names it (LC_ALL, LC_CTYPE, LANG),
// turned into the tables the display and the keyboard use for the run.

#include <string_view>

#include "terminal/charset.h"

namespace mero::terminal {

// The charset of the locale the environment names. Reads the locale once
// and sets the process's back to "C": only these tables take it up.
Charset locale_charset();

// The tables for a charset by its C library name ("UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968"...). Each glyph that the charset has as one printable
// byte goes out as that byte, every other one as "?", so that every cell
// takes one byte. In ASCII (the C and POSIX locales), and in a charset the
// C library cannot convert, typed bytes above 127 are read as ISO-8859-1,
// which is what terminals send there.
Charset charset_named(std::string_view codeset);

}  // namespace mero::terminal

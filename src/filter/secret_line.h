#pragma once
// read_secret_line: a passphrase or a passkey read as one line from a
// descriptor or a file, for scripts that keep their secrets out of the
// command line.

#include "filter/line_reader.h"
#include "text/text.h"

namespace mero::filter {

// More than Text::kMaxLength bytes before the line end.
struct SecretTooLong {};

// The bytes up to the first LF (a CR right before it dropped too), or to the end
// of the input; the empty text for an input with nothing in it. Reads one
// byte at a time, so that nothing behind the line is taken from a
// descriptor that is read on afterwards (the other secret, or the data).
// Throws SecretTooLong without reading past the limit, and InputError.
Text read_secret_line(ByteSource& source);

}  // namespace mero::filter

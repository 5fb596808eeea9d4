#pragma once
// Reading items from a file: the end test that looks one byte ahead, and the
// items separated by commas and line ends, shaped by the shared item rules.

#include <string>

#include "files/open_file.h"
#include "text/text.h"

namespace mero::files {

// True when nothing is left to read before the end of the file or the
// end-of-file mark. Blanks, line ends and NUL bytes count as something.
bool at_end_of_file(OpenFile& file);

// The raw bytes of the next item, up to and past whatever ends it (a comma,
// a line end, the end of the file; a quoted item runs to its closing quote).
// Raises "Input past end of file" when the file has no byte left at all.
std::string scan_item(OpenFile& file);

// The next item: scan_item, then the item rules that an answer line follows.
Text read_item(OpenFile& file);

}  // namespace mero::files

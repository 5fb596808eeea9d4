#pragma once
// The file branches of the dialogue: save the result to a named file, read
// the text to encode or decode from one. Each opens, uses and closes file 1.

#include "dialogue/console.h"
#include "files/file_layer.h"
#include "text/text.h"

namespace mero::files {

// Asks for a file name, writes `result` and CR LF to it, clears the screen.
void save_result_file(Console& console, FileLayer& files, const Text& result);
// Asks for a file name and gives its items joined by ", ".
Text read_source_file(Console& console, FileLayer& files);
// Asks for a file name and gives the first item of the file.
Text read_encoded_file(Console& console, FileLayer& files);

}  // namespace mero::files

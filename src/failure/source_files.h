#pragma once
// Stable numbers for the program's source files, so that a failure location
// ("SSSS:OOOO") is the same in every build and differs between raise sites.

namespace mero {

// The number of the source file whose path ends in `path`, 0 if it has none.
int source_file_number(const char* path);

}  // namespace mero

#pragma once
// Stable numbers for the program's source files, so that a failure location
// ("SSSS:OOOO") is the same in every build and differs between raise sites.

namespace mero {

// The number of the source file whose path ends in `path`: its place in the
// list (from 1), or for a file not in the list a number from 0x8000 up made
// from its path below "src/".
int source_file_number(const char* path);

// True when the file has a place in the list (a number below 0x8000): for
// the test that every file that raises has one.
bool is_listed_source_file(const char* path);

}  // namespace mero

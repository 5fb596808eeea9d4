#pragma once
// host_path: the one way from a file name as the user typed it to the host
// path that is opened. Every file-name rule lives behind it.

#include <string>
#include <string_view>

#include "files/file_system.h"

namespace mero::files {

// Refuses an empty name ("Bad file name or number") and a device word with its
// colon ("Device unavailable"), shapes the rest with build_path (drive C: at
// the host root, its current directory the working directory, eight-plus-three
// components), then matches each component, folders and the file alike, to
// an entry of its directory: the entry named as typed ("Documents",
// "notes.markdown"), else the one named as shaped, else one whose own name
// has the same shape, else the shaped component in lower case (so new files
// are made in lower case: "x.text" is "x.tex"). An absolute name on another
// drive is "Path not found". Raises every refusal as its failure; opens nothing.
std::string host_path(std::string_view typed_name, FileSystem& file_system);

}  // namespace mero::files

#pragma once
// host_path: the one way from a file name as the user typed it to the host
// path that is opened. Every file-name rule lives behind it.

#include <string>
#include <string_view>

#include "files/file_system.h"
#include "files/open_file.h"
#include "files/path.h"

namespace mero::files {

// A host path, and how its last component reached the entry it names (a
// name of the drive's folder alone, as "C:", counts as named as typed).
struct HostPath {
  std::string path;
  Reach reach = Reach::Typed;

  friend bool operator==(const HostPath&, const HostPath&) = default;
};

// Refuses an empty name ("Bad file name or number") and a device word with its
// colon ("Device unavailable"), then builds the path (drive C: at the host
// root, its current directory the working directory), matching each
// component, folders and the file alike, to an entry of its folder: the one
// named as typed, exactly or else but for case, also where the eight-plus-three
// shaping would refuse or change the name ("secret-message.txt", "a.b.c");
// else the one named as shaped, exactly or else but for case; else the first
// in byte order whose own name has the same shape ("notes.mar" reaches
// "notes.markdown"); else the shaped component in lower case, a new entry
// ("x.text" is "x.tex"). With several, the first in byte order. The file that
// a save writes (`Mode::Write`) is never one found by its likeness alone:
// saving "index.htm" beside "index.html" makes a new "index.htm". A component
// that names no entry as typed and cannot be shaped is "Bad file name"; an
// absolute name on another drive is "Path not found". Opens nothing.
HostPath host_path(std::string_view typed_name, FileSystem& file_system, Mode mode);

}  // namespace mero::files

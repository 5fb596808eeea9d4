#pragma once
// find_save_place: the folder that a save to a host path writes in, held
// open, and the entry there, every symbolic link on the way checked.

#include <string>

#include "files/file_system.h"

namespace mero::files {

// As many symbolic links as the kernel follows in one path.
inline constexpr int kMostLinks = 40;

struct SavePlace {
  FileSystem::Handle folder = -1;  // open; the caller closes it
  EntryFacts folder_facts;
  std::string name;  // the entry's name in the folder
  EntryFacts entry;  // kind Missing when there is none yet
};

// Walks `path` (absolute) one component at a time from the root, folders
// held open, never by name again: a link, in a folder's component as in the
// last one, is followed only as link_may_be_followed allows (else
// AccessDenied), at most kMostLinks of them (else PathMissing, as a loop). A
// link of /proc that leads to a named file goes on from that name; one that
// leads to an object without a name is the entry itself. On a refusal no
// folder stays open.
Refusal find_save_place(FileSystem& file_system, const std::string& path, SavePlace& place);

}  // namespace mero::files

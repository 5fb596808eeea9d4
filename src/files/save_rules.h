#pragma once
// The rules of a save that follow from what the entries are: which symbolic
// link may be followed, which file may be written, and how a save writes it.

#include "files/file_system.h"

namespace mero::files {

// Sticky and writable by every user, as /tmp: another user may put entries
// there, and may not take away the process user's.
bool is_shared_folder(const EntryFacts& folder);

// The kernel's protected-symlinks rule, applied whether the kernel has it on
// or not: a link in a shared folder is followed only when it belongs to the
// process user or to the folder's owner.
bool link_may_be_followed(uid_t user, const EntryFacts& link, const EntryFacts& folder);

// A regular file that no write bit at all allows to be written, also not to
// root.
bool is_read_only(const EntryFacts& file);

enum class SaveWay {
  Replace,  // a new file beside the old one takes its name once it is whole
  InPlace,  // the old file itself is written
  Refuse,
};

// How a save writes `entry` (Missing: a new file) in `folder`. Refuse comes
// with the refusal that it reports.
struct SaveChoice {
  SaveWay way;
  Refusal refusal = Refusal::None;

  friend bool operator==(const SaveChoice&, const SaveChoice&) = default;
};
SaveChoice choose_save(const EntryFacts& entry, const EntryFacts& folder,
                       const ProcessFacts& process);

// The permission bits that the saved file ends with: the old file's, without
// set-user and set-group (which a write takes away too), or a new file's.
mode_t saved_file_mode(const EntryFacts& old, const ProcessFacts& process);

}  // namespace mero::files

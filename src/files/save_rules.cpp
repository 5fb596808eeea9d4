#include "files/save_rules.h"

#include <algorithm>

namespace mero::files {
namespace {

using os::kOthersWriteBit;
using os::kPermissionBits;
using os::kStickyBit;
using os::kWriteBits;
constexpr mode_t kNewFileMode = 0666;

// A replacement belongs to the process user and its group until it is
// given the old file's; only root may give it another user, and a user only
// the groups that user is in.
bool owner_can_be_given(const EntryFacts& old, const ProcessFacts& process) {
  if (process.gives_any_owner) return true;
  return old.owner == process.user &&
         std::find(process.groups.begin(), process.groups.end(), old.group) !=
             process.groups.end();
}

}  // namespace

bool is_shared_folder(const EntryFacts& folder) {
  return (folder.mode & kStickyBit) != 0 && (folder.mode & kOthersWriteBit) != 0;
}

bool link_may_be_followed(uid_t user, const EntryFacts& link, const EntryFacts& folder) {
  return link.owner == user || !is_shared_folder(folder) || link.owner == folder.owner;
}

bool is_read_only(const EntryFacts& file) { return (file.mode & kWriteBits) == 0; }

SaveChoice choose_save(const EntryFacts& entry, const EntryFacts& folder,
                       const ProcessFacts& process) {
  switch (entry.kind) {
    case EntryKind::Missing:
      return {SaveWay::Replace};
    case EntryKind::Directory:
      return {SaveWay::Refuse, Refusal::AccessDenied};
    case EntryKind::Link:
      // A descriptor's link of /proc leads to what is open, which is written
      // in place; any other link here is one that was not followed.
      if (entry.leads_to_object) return {SaveWay::InPlace};
      return {SaveWay::Refuse, Refusal::AccessDenied};
    default:
      break;
  }
  // Another user's file or FIFO in a shared folder may be a trap laid for
  // this save: the kernel's protected-regular and protected-FIFOs rules.
  const bool trap_kind = entry.kind == EntryKind::Regular || entry.kind == EntryKind::Fifo;
  if (trap_kind && is_shared_folder(folder) && entry.owner != process.user &&
      entry.owner != folder.owner) {
    return {SaveWay::Refuse, Refusal::AccessDenied};
  }
  if (entry.kind != EntryKind::Regular) return {SaveWay::InPlace};
  if (is_read_only(entry)) return {SaveWay::Refuse, Refusal::AccessDenied};
  // A replacement must be the old file in all but its bytes, or the other
  // names, the mount and the owner would lose what they see.
  if (entry.links != 1 || entry.mount_point || !owner_can_be_given(entry, process)) {
    return {SaveWay::InPlace};
  }
  return {SaveWay::Replace};
}

mode_t saved_file_mode(const EntryFacts& old, const ProcessFacts& process) {
  if (old.kind == EntryKind::Missing) return kNewFileMode & ~process.umask;
  return old.mode & kPermissionBits;
}

}  // namespace mero::files

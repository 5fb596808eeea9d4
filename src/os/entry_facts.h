#pragma once
// EntryFacts and ProcessFacts: what the host says about an entry and about
// the process that saves, the inputs of every rule of a save.

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

namespace mero::os {

// The bits of a mode that the rules of a save read, by name.
inline constexpr mode_t kStickyBit = S_ISVTX;
inline constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
inline constexpr mode_t kOthersWriteBit = S_IWOTH;
inline constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;

enum class EntryKind { Missing, Directory, Regular, Fifo, CharacterDevice, Link, Other };

// One entry as the host describes it, without following a link there.
struct EntryFacts {
  EntryKind kind = EntryKind::Missing;
  mode_t mode = 0;  // permission bits, set-user, set-group and sticky
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 1;
  dev_t device = 0;
  ino_t inode = 0;
  // A file mounted over another name (a bind mount), which a rename cannot
  // take away.
  bool mount_point = false;
  // A link of /proc that leads to an open object rather than to a name.
  bool leads_to_object = false;
};

// Who saves: the user, and what owners and groups the process may give.
struct ProcessFacts {
  uid_t user = 0;
  bool gives_any_owner = false;  // the power of root to give files away
  std::vector<gid_t> groups;     // its own group and its other groups
  mode_t umask = 022;
};

}  // namespace mero::os

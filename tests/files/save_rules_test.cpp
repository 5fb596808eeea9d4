// The save's choice for every kind of entry and folder: replaced by a new
// file, written in place, or refused; and which links may be followed.

#include "files/save_rules.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mero::files {
namespace {

// Three distinct ids, so that saver, entry owner and folder owner can be made to match or differ
// at will. Root must be 0, because as() hands out the right to give files away by comparing with
// it.
constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 2000;
constexpr uid_t kRoot = 0;

// The kind travels beside the mode, so the mode holds permission, sticky and set-id bits but no
// file type bits. The defaults describe the simplest entry: one name, and a group numbered like
// its owner.
EntryFacts entry(EntryKind kind, mode_t mode, uid_t owner, gid_t group = 0, nlink_t links = 1) {
  EntryFacts facts;
  facts.kind = kind;
  facts.mode = mode;
  facts.owner = owner;
  // Zero stands for "same number as the owner": entry(Regular, 0644, kUser) gets group 1000, while
  // a fourth argument of 3000 stays 3000. Group 0 therefore cannot be asked for on a file that
  // root does not own.
  facts.group = group == 0 ? owner : group;
  facts.links = links;
  return facts;
}

// Root owns a folder unless told otherwise, so neither kUser nor kOther counts as the folder's
// owner by accident.
EntryFacts folder(mode_t mode, uid_t owner = kRoot) {
  return entry(EntryKind::Directory, mode, owner);
}

// The umask keeps its default here; a test that depends on it must set it on the result.
ProcessFacts as(uid_t user) {
  ProcessFacts process;
  process.user = user;
  process.gives_any_owner = user == kRoot;
  // One group, numbered like the user, matches the default group of entry(). A file of kUser with
  // group 3000 thus falls outside the process's groups, which is what its row in the table needs.
  process.groups = {user == kRoot ? gid_t(0) : gid_t(user)};
  return process;
}

// Works on its own copy, so a call can wrap entry() inside a table row.
EntryFacts mounted(EntryFacts facts) {
  facts.mount_point = true;
  return facts;
}

EntryFacts leading_to_an_object(EntryFacts facts) {
  facts.leads_to_object = true;
  return facts;
}

const EntryFacts kPlain = folder(0755, kUser);
// Sharing takes two bits together: sticky (01000) and write for others (0002). 01777 has both;
// 01775 lacks the second and 0777 the first, so those two folders test each bit alone.
const EntryFacts kShared = folder(01777);             // /tmp
const EntryFacts kStickyNotShared = folder(01775);    // sticky, others may not write
const EntryFacts kSharedOfOther = folder(01777, kOther);
const EntryFacts kWritableNotSticky = folder(0777);

// Replace and InPlace leave the refusal at its default, and the table compares that field too.
constexpr SaveChoice kReplace{SaveWay::Replace};
constexpr SaveChoice kInPlace{SaveWay::InPlace};
constexpr SaveChoice kRefuse{SaveWay::Refuse, Refusal::AccessDenied};

TEST(SaveChoice, ForEveryKindOfEntryAndFolder) {
  using enum EntryKind;
  // Neighbouring rows change one fact at a time. A 0666 file of user 2000 in the plain folder is
  // written in place for user 1000 but replaced for root; in root's 01777 folder both are refused;
  // if 2000 owns that folder, user 1000 writes in place again.
  const struct {
    const char* what;
    EntryFacts entry;
    EntryFacts folder;
    uid_t user;
    SaveChoice choice;
  } cases[] = {
      {"no file yet", entry(Missing, 0, 0), kPlain, kUser, kReplace},
      {"no file yet in /tmp", entry(Missing, 0, 0), kShared, kUser, kReplace},
      {"a folder", entry(Directory, 0755, kUser), kPlain, kUser, kRefuse},
      {"a link not followed", entry(Link, 0777, kOther), kShared, kUser, kRefuse},
      {"a descriptor's link of /proc", leading_to_an_object(entry(Link, 0700, kOther)), kShared,
       kUser, kInPlace},
      {"the user's file", entry(Regular, 0644, kUser), kPlain, kUser, kReplace},
      {"the user's file in /tmp", entry(Regular, 0600, kUser), kShared, kUser, kReplace},
      {"a file of two names", entry(Regular, 0644, kUser, 0, 2), kPlain, kUser, kInPlace},
      {"a file mounted over its name", mounted(entry(Regular, 0644, kUser)), kPlain, kUser,
       kInPlace},
      // Read-only: no write bit at all, whoever saves.
      {"no write bit", entry(Regular, 0444, kUser), kPlain, kUser, kRefuse},
      {"no write bit, root", entry(Regular, 0444, kUser), kPlain, kRoot, kRefuse},
      {"no bit at all, root", entry(Regular, 0, kUser), kPlain, kRoot, kRefuse},
      {"only the group may write", entry(Regular, 0464, kOther), kPlain, kRoot, kReplace},
      {"only others may write", entry(Regular, 0446, kOther), kPlain, kRoot, kReplace},
      // An owner or group that a new file cannot be given.
      {"another user's writable file", entry(Regular, 0666, kOther), kPlain, kUser, kInPlace},
      {"... for root", entry(Regular, 0666, kOther), kPlain, kRoot, kReplace},
      {"the user's file of a group not the user's", entry(Regular, 0644, kUser, 3000), kPlain,
       kUser, kInPlace},
      {"the user's file of the user's group", entry(Regular, 0644, kUser, kUser), kPlain, kUser,
       kReplace},
      // Another user's file or FIFO in a shared folder: never, also for root.
      {"a planted file in /tmp", entry(Regular, 0666, kOther), kShared, kUser, kRefuse},
      {"... for root", entry(Regular, 0666, kOther), kShared, kRoot, kRefuse},
      {"a planted FIFO in /tmp", entry(Fifo, 0666, kOther), kShared, kUser, kRefuse},
      {"... for root", entry(Fifo, 0666, kOther), kShared, kRoot, kRefuse},
      {"the folder owner's file in a shared folder", entry(Regular, 0666, kOther),
       kSharedOfOther, kUser, kInPlace},
      {"the folder owner's FIFO in /tmp", entry(Fifo, 0666, kRoot), kShared, kUser, kInPlace},
      {"root's file in /tmp, root", entry(Regular, 0644, kRoot), kShared, kRoot, kReplace},
      {"the user's FIFO in /tmp", entry(Fifo, 0600, kUser), kShared, kUser, kInPlace},
      {"another user's device in /tmp", entry(CharacterDevice, 0666, kOther), kShared, kUser,
       kInPlace},
      {"another user's socket in /tmp", entry(Other, 0666, kOther), kShared, kUser, kInPlace},
      // Not shared: sticky alone, or writable by all alone.
      {"another user's file, sticky folder others may not write", entry(Regular, 0666, kOther),
       kStickyNotShared, kUser, kInPlace},
      {"... for root", entry(Regular, 0666, kOther), kStickyNotShared, kRoot, kReplace},
      {"another user's FIFO, sticky folder others may not write", entry(Fifo, 0666, kOther),
       kStickyNotShared, kRoot, kInPlace},
      {"another user's file, folder writable by all", entry(Regular, 0666, kOther),
       kWritableNotSticky, kRoot, kReplace},
      {"a FIFO of another user, plain folder", entry(Fifo, 0666, kOther), kPlain, kUser,
       kInPlace},
  };
  for (const auto& c : cases) {
    // Everything is decided from plain values, so the rows for root and for other users need no
    // privileges and no real files.
    const SaveChoice choice = choose_save(c.entry, c.folder, as(c.user));
    EXPECT_EQ(choice.way, c.choice.way) << c.what;
    // Checked on rows that are not refused as well, so a stray refusal beside Replace or InPlace
    // fails the test.
    EXPECT_EQ(choice.refusal, c.choice.refusal) << c.what;
  }
}

// The kernel's protected-symlinks rule: a link in a shared folder is
// followed only by its owner, or when it belongs to the folder's owner.
TEST(SaveChoice, LinksFollowedAsTheProtectedSymlinksRuleAllows) {
  const struct {
    const char* what;
    uid_t user;
    uid_t link_owner;
    EntryFacts folder;
    bool followed;
  } cases[] = {
      {"the user's own link in /tmp", kUser, kUser, kShared, true},
      {"another user's link in /tmp", kUser, kOther, kShared, false},
      {"... also for root", kRoot, kOther, kShared, false},
      {"the folder owner's link", kUser, kOther, kSharedOfOther, true},
      {"root's link in /tmp", kUser, kRoot, kShared, true},
      {"a folder that is not shared", kUser, kOther, kPlain, true},
      {"sticky, others may not write", kRoot, kOther, kStickyNotShared, true},
      {"writable by all, not sticky", kRoot, kOther, kWritableNotSticky, true},
  };
  for (const auto& c : cases) {
    // With user 1000 and a link of 2000, the folder 01777 owned by root gives false, and the same
    // mode owned by 2000 gives true.
    EXPECT_EQ(link_may_be_followed(c.user, entry(EntryKind::Link, 0777, c.link_owner), c.folder),
              c.followed)
        << c.what;
  }
}

// The saved file's bits: the old file's, never set-user or set-group; a new
// file's 0666 less the umask.
TEST(SaveChoice, TheSavedFilesBits) {
  ProcessFacts process = as(kUser);
  // The umask acts on the missing file alone: 0666 less 027 is 0640. An old 02664 must come out as
  // 0664, where applying the umask would give 0640. The 01600 row shows that the sticky bit is
  // dropped too.
  process.umask = 027;
  const struct {
    EntryFacts old;
    mode_t mode;
  } cases[] = {
      {entry(EntryKind::Regular, 04755, kUser), 0755},
      {entry(EntryKind::Regular, 02664, kUser), 0664},
      {entry(EntryKind::Regular, 06777, kUser), 0777},
      {entry(EntryKind::Regular, 01600, kUser), 0600},
      {entry(EntryKind::Missing, 0, 0), 0640},
  };
  for (const auto& c : cases) {
    // Octal output lets a failing row be found by its mode as written in the table, such as 4755.
    EXPECT_EQ(saved_file_mode(c.old, process), c.mode) << std::oct << c.old.mode;
  }
}

}  // namespace
}  // namespace mero::files

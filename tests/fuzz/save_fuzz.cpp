// Saves into folder trees that the input builds on the in-memory file system
// (files, FIFOs, devices, hard links, links to files, folders, nowhere and
// themselves; other owners, sticky and read-only folders), under a typed name
// and with host calls that the input refuses. The rules decide, here on
// their own and not through the code that saves: which entry a save may
// write (every link on the way as the protected-symlinks rule allows, never
// another user's file or FIFO in a shared folder, never a read-only file, a
// folder or a terminal). After every save, that entry holds its old bytes or
// the whole result (a file written in place may keep a part after a refused
// write, as on any host), no other entry has changed, a replacement has the
// old file's bits (without set-user or set-group), owner and group, and no
// byte of the result went to an entry that others could read unless the
// saved file's own bits let them.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "files/file_session.h"
#include "files/host_path.h"
#include "fuzz_input.h"
#include "support/memory_file_system.h"

namespace mero::fuzz {
namespace {

using files::EntryFacts;
using files::EntryKind;
using files::MemoryFileSystem;
using Call = MemoryFileSystem::Call;

constexpr uid_t kUser = MemoryFileSystem::kUser;
constexpr uid_t kOther = MemoryFileSystem::kOtherUser;
constexpr std::array<uid_t, 3> kOwners = {kUser, kOther, 0};
constexpr std::array<mode_t, 10> kFileModes = {0644, 0600, 0666, 0444, 0400, 0000,
                                               0464, 0446, 04755, 02664};
constexpr std::array<mode_t, 7> kFolderModes = {0755, 0555, 01777, 01775, 0777, 0700, 01755};
constexpr std::array<const char*, 5> kFolders = {"/work", "/work/d", "/work/e", "/tmp",
                                                  "/victim"};
constexpr std::array<const char*, 6> kNames = {"a.txt", "b.txt", "d", "e", "x", "loop"};
constexpr std::array<const char*, 9> kLinkTargets = {
    "a.txt", "b.txt", "d", "/victim", "/victim/v.txt", "/work/d/a.txt", "loop", "../e", "none"};
constexpr std::array<const char*, 13> kTyped = {
    "a.txt",      "b.txt",   "d\\a.txt", "d\\b.txt", "e\\a.txt", "x",
    "..\\victim\\v.txt",   "c:\\tmp\\a.txt",  "d\\x\\a.txt", "loop",
    "x\\v.txt", "c:\\tmp\\x\\v.txt", "c:\\tmp\\d\\a.txt"};
constexpr std::array<Call, 12> kRefusable = {
    Call::LookAt,     Call::EnterFolder, Call::OpenForWriting, Call::CreateReplacement,
    Call::Reserve,    Call::Write,       Call::GiveAttributes, Call::Sync,
    Call::Close,      Call::Replace,     Call::SyncFolder,     Call::Remove};
constexpr std::array<files::Refusal, 6> kRefusals = {
    files::Refusal::AccessDenied, files::Refusal::NoSpace,    files::Refusal::DeviceError,
    files::Refusal::Locked,       files::Refusal::PathMissing, files::Refusal::Other};

template <typename T, std::size_t N>
const T& pick(FuzzInput& in, const std::array<T, N>& from) {
  return from[in.number(0, N - 1)];
}

// What an entry was, to tell whether it changed.
struct Seen {
  EntryFacts facts;
  std::optional<std::string> bytes;
  std::optional<std::string> link;
  bool terminal = false;
};
using Snapshot = std::map<std::string, Seen>;

Snapshot snapshot(const MemoryFileSystem& fs) {
  Snapshot seen;
  for (const std::string& path : fs.paths()) {
    seen[path] = {*fs.facts(path), fs.contents(path), fs.link_target(path), false};
  }
  return seen;
}

bool same(const Seen& a, const Seen& b) {
  return a.facts.kind == b.facts.kind && a.facts.mode == b.facts.mode &&
         a.facts.owner == b.facts.owner && a.facts.group == b.facts.group && a.bytes == b.bytes &&
         a.link == b.link;
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool shared(const EntryFacts& folder) {
  return (folder.mode & S_ISVTX) && (folder.mode & S_IWOTH);
}

// Where the rules let a save to `path` go: the entry's path, or nothing
// when the save must be refused on the way.
std::optional<std::string> allowed_target(const Snapshot& seen, const std::string& path,
                                          uid_t user) {
  std::vector<std::string> pending;
  const auto push = [&](const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text + "/") {
      if (c != '/') {
        part += c;
      } else if (!part.empty()) {
        parts.push_back(part);
        part.clear();
      }
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push(path);
  std::string folder = "/";
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    const bool last = pending.empty();
    if (name == ".") continue;
    if (name == "..") {
      folder = parent_of(folder);
      continue;
    }
    const std::string at = joined(folder, name);
    const auto entry = seen.find(at);
    if (entry == seen.end()) return last ? std::optional(at) : std::nullopt;
    const EntryFacts& facts = entry->second.facts;
    if (facts.kind == EntryKind::Link) {
      const EntryFacts& holder = seen.at(folder).facts;
      if (shared(holder) && facts.owner != user && facts.owner != holder.owner) {
        return std::nullopt;
      }
      if (++links > 40) return std::nullopt;
      const std::string& leads_to = *entry->second.link;
      if (leads_to.starts_with('/')) folder = "/";
      push(leads_to);
      continue;
    }
    if (!last) {
      if (facts.kind != EntryKind::Directory) return std::nullopt;
      folder = at;
      continue;
    }
    return at;
  }
  return std::nullopt;
}

// Whether the rules forbid writing the entry at `target` at all.
bool forbidden(const Snapshot& seen, const std::string& target, uid_t user) {
  const auto entry = seen.find(target);
  if (entry == seen.end()) return false;
  const EntryFacts& facts = entry->second.facts;
  const EntryFacts& folder = seen.at(parent_of(target)).facts;
  const bool trap = facts.kind == EntryKind::Regular || facts.kind == EntryKind::Fifo;
  return facts.kind == EntryKind::Directory || entry->second.terminal ||
         (trap && shared(folder) && facts.owner != user && facts.owner != folder.owner) ||
         (facts.kind == EntryKind::Regular && (facts.mode & 0222) == 0);
}

bool is_hidden_new_file(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1).starts_with(".mero-");
}

void build_tree(FuzzInput& in, files::FileSession& session, Snapshot& terminals) {
  MemoryFileSystem& fs = session.file_system;
  for (const char* folder : kFolders) fs.add_directory(folder);
  fs.add_file("/victim/v.txt", "the victim's own");
  fs.set_owner("/victim/v.txt", kOther, kOther);
  fs.set_mode("/tmp", 01777);
  fs.set_owner("/tmp", 0, 0);
  const int entries = static_cast<int>(in.number(0, 8));
  for (int n = 0; n < entries; ++n) {
    const std::string folder = pick(in, kFolders);
    const std::string path = joined(folder, pick(in, kNames));
    if (fs.facts(path)) continue;
    switch (in.number(0, 6)) {
      case 0:
      case 1:
        fs.add_file(path, in.bytes(700));
        fs.set_mode(path, pick(in, kFileModes));
        break;
      case 2:
        fs.add_fifo(path);
        break;
      case 3:
        if (in.flag()) {
          fs.add_terminal(path);
          terminals[path] = {};
        } else {
          fs.add_device(path);
        }
        break;
      case 4:
        fs.add_link(path, pick(in, kLinkTargets));
        break;
      case 5:
        fs.add_directory(path);
        fs.set_mode(path, pick(in, kFolderModes));
        break;
      default: {
        const std::vector<std::string> all = fs.paths();
        const std::string& other = all[in.number(0, static_cast<std::uint32_t>(all.size() - 1))];
        if (fs.facts(other)->kind == EntryKind::Regular) fs.add_hard_link(path, other);
        break;
      }
    }
    if (fs.facts(path)) {
      const uid_t owner = pick(in, kOwners);
      fs.set_owner(path, owner, in.flag() ? owner : 3000);
      if (in.number(0, 7) == 0) fs.set_mount_point(path);
    }
  }
  for (const char* folder : {"/work", "/work/d", "/work/e"}) {
    if (in.flag()) {
      fs.set_mode(folder, pick(in, kFolderModes));
      const uid_t owner = pick(in, kOwners);
      fs.set_owner(folder, owner, owner);
    }
  }
}

void run_case(FuzzInput& in) {
  const bool as_root = in.flag();
  const mode_t umask = std::array<mode_t, 3>{022, 077, 002}[in.number(0, 2)];
  // Printable characters only, which reach the name as they are typed.
  std::string typed = in.flag() ? std::string(pick(in, kTyped)) : in.bytes(12);
  for (char& c : typed) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) c = static_cast<char>(0x20 + byte % 0x5F);
  }
  files::FileSession session(typed);
  MemoryFileSystem& fs = session.file_system;
  Snapshot terminals;
  build_tree(in, session, terminals);
  files::ProcessFacts process;
  process.user = as_root ? 0 : kUser;
  process.gives_any_owner = as_root;
  process.groups = {as_root ? gid_t(0) : gid_t(kUser)};
  process.umask = umask;
  fs.set_process(process);
  bool transfer_refused = false;
  const int refusals = static_cast<int>(in.number(0, 3));
  bool remove_refused = false;
  for (int n = 0; n < refusals; ++n) {
    const Call call = pick(in, kRefusable);
    fs.inject_at(call, static_cast<int>(in.number(1, 4)), pick(in, kRefusals));
    transfer_refused = transfer_refused || call == Call::Write || call == Call::Close;
    remove_refused = remove_refused || call == Call::Remove;
  }
  const std::string result = in.bytes(1500);

  Snapshot before = snapshot(fs);
  for (const auto& [path, seen] : terminals) before[path].terminal = true;
  std::optional<std::string> target;
  try {
    target = allowed_target(before, files::host_path(typed, fs, files::Mode::Write).path,
                            process.user);
  } catch (const Failure&) {
  }
  if (target && forbidden(before, *target, process.user)) target.reset();

  const files::BranchOutcome outcome = session.save(result);
  const Snapshot after = snapshot(fs);
  const std::string detail = "typed [" + printable(typed) + "] target " +
                             (target ? *target : std::string("(none)")) + " outcome " +
                             (outcome.text ? std::string("saved")
                                           : std::to_string(outcome.failure));

  FUZZ_EXPECT(fs.open_handles() == 0, "a handle is left open", detail);
  FUZZ_EXPECT(target || !outcome.text, "a save the rules forbid went through", detail);
  // Root may write every entry and folder: only the rules or a refused call
  // stop its save.
  FUZZ_EXPECT(!as_root || refusals > 0 || !target || outcome.text,
              "a save the rules allow was refused", detail);

  const std::optional<Seen> old_target =
      target && before.contains(*target) ? std::optional(before.at(*target)) : std::nullopt;
  const bool stream = old_target && (old_target->facts.kind == EntryKind::Fifo ||
                                     old_target->facts.kind == EntryKind::CharacterDevice);
  std::string whole = result + "\r\n";
  if (old_target && old_target->facts.kind == EntryKind::CharacterDevice) {
    std::erase(whole, '\x1a');
  }
  const std::string expected_bytes = stream ? old_target->bytes.value_or("") + whole : whole;

  // Every entry but the target (and the other names of its file, written
  // in place) is as it was.
  for (const auto& [path, seen] : before) {
    if (target && path == *target) continue;
    const bool same_file = old_target && seen.facts.inode == old_target->facts.inode &&
                           seen.facts.kind == EntryKind::Regular;
    const auto now = after.find(path);
    FUZZ_EXPECT(now != after.end(), "an entry went away", detail + " " + path);
    if (same_file && now->second.facts.inode == seen.facts.inode) continue;
    FUZZ_EXPECT(same(seen, now->second), "another entry changed", detail + " " + path);
  }
  for (const auto& [path, seen] : after) {
    if (before.contains(path) || (target && path == *target)) continue;
    FUZZ_EXPECT(is_hidden_new_file(path) && remove_refused && target &&
                    parent_of(path) == parent_of(*target),
                "a new entry was left", detail + " " + path);
  }

  if (target) {
    const auto now = after.find(*target);
    const bool unchanged = old_target ? now != after.end() && same(*old_target, now->second)
                                      : now == after.end();
    const bool whole_result = now != after.end() && now->second.bytes == expected_bytes;
    const bool in_place = old_target && now != after.end() &&
                          now->second.facts.inode == old_target->facts.inode;
    FUZZ_EXPECT(unchanged || whole_result || (in_place && transfer_refused),
                "the target holds neither its old bytes nor the whole result", detail);
    FUZZ_EXPECT(!outcome.text || whole_result, "a save went through without the result",
                detail);
    if (old_target && now != after.end() && !in_place) {
      // A replacement: the old file in all but its bytes.
      FUZZ_EXPECT(now->second.facts.mode == (old_target->facts.mode & 0777) &&
                      now->second.facts.owner == old_target->facts.owner &&
                      now->second.facts.group == old_target->facts.group,
                  "a replacement differs from the old file", detail);
    }
    if (!old_target && now != after.end()) {
      FUZZ_EXPECT(now->second.facts.mode == (0666 & ~umask) &&
                      now->second.facts.owner == process.user,
                  "a new file has other bits or another owner", detail);
    }
  }

  // No byte went where others could read it, unless the saved file lets them.
  const mode_t allowed =
      old_target ? old_target->facts.mode & 077 : static_cast<mode_t>(0666 & ~umask & 077);
  for (const EntryFacts& written : fs.written_entries()) {
    if (old_target && written.inode == old_target->facts.inode) continue;
    FUZZ_EXPECT((written.mode & 077 & ~allowed) == 0 && written.owner == process.user,
                "the result went to a file that others could read", detail);
  }
}

}  // namespace
}  // namespace mero::fuzz

FUZZ_TARGET(mero::fuzz::run_case)

/*
 * Plays a host's file system in three maps: names_ leads from a path to an inode number, inodes_
 * holds the entry, and handles_ holds what is open. The add and set methods build the scene
 * directly, uncounted; the file operations that return a Refusal go through injected(), which logs
 * and counts the call and may refuse it. A folder handle keeps a path and looks names up anew,
 * while a file handle keeps an inode number and its own offset. Renaming and removing change
 * names_ alone, so an open file handle still reaches its entry.
 */
#include "support/memory_file_system.h"

#include <sys/stat.h>

#include <algorithm>

namespace mero::files {
namespace {

// "/work/a" gives "/work"; "/work", "/" and a name without a slash give "/". The root is thus its
// own parent, so code that climbs must stop there itself.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// "/work//" becomes "/work", but "/" stays as it is, since the root is stored under that name.
std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

// names_ compares paths as plain text, so an entry must have one spelling: "." and ".." are worked
// out here, and "a" in the root becomes "/a", not "//a".
std::string joined(const std::string& folder, const std::string& name) {
  if (name == ".") return folder;
  if (name == "..") return parent_of(folder);
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// open() counts links from depth 0, so it follows 40 in a row and refuses at the 41st. This also
// ends a loop of links.
constexpr int kMostLinks = 40;

}  // namespace

MemoryFileSystem::MemoryFileSystem() {
  // The process facts must be set before "/work" is added, because add_directory() takes the new
  // folder's owner and group from them.
  process_.user = kUser;
  process_.groups = {kUser};
  add_entry("/", Inode{EntryKind::Directory, "", "", 0755});
  add_directory("/work");
}

// Makes the folders above first: "/a/b/c" brings "/a" and "/a/b" with it, and the test for "/"
// ends the recursion. A path that exists already is pointed at the new inode; the old one stays in
// inodes_ for handles still open on it.
int MemoryFileSystem::add_entry(const std::string& path, Inode inode) {
  if (path != "/") add_directory(parent_of(path));
  const int number = next_inode_++;
  inodes_[number] = std::move(inode);
  names_[path] = number;
  return number;
}

void MemoryFileSystem::add_directory(const std::string& path) {
  // An existing name is left alone, whatever its kind, so a mode or owner that a test gave a
  // folder survives later additions below it.
  if (names_.contains(path)) return;
  add_entry(path, Inode{EntryKind::Directory, "", "", 0755, process_.user, process_.user});
}

void MemoryFileSystem::add_file(const std::string& path, const std::string& bytes,
                                bool writable) {
  add_entry(path, Inode{EntryKind::Regular, bytes, "", mode_t(writable ? 0644 : 0444),
                        process_.user, process_.user});
}

void MemoryFileSystem::add_linked_file(const std::string& path, const std::string& bytes) {
  add_file(path, bytes);
  // One name here and one elsewhere: facts_of() reports 2 links.
  inode_at(path)->other_links = 1;
}

void MemoryFileSystem::add_hard_link(const std::string& path, const std::string& existing) {
  add_directory(parent_of(path));
  // Both paths now hold the same inode number, so bytes written through one are seen through the
  // other and each counts as a link. at() throws when `existing` is missing.
  names_[path] = names_.at(existing);
}

void MemoryFileSystem::add_link(const std::string& path, const std::string& leads_to,
                                bool followable) {
  add_entry(path, Inode{EntryKind::Link, leads_to, "", 0777, process_.user, process_.user});
  if (followable) return;
  // Both halves are needed: the link becomes another user's, and its folder sticky and writable by
  // everyone. The folder's new mode also holds for the other entries in it.
  set_owner(path, kOtherUser, kOtherUser);
  set_mode(parent_of(path), 01777);
}

void MemoryFileSystem::add_device(const std::string& path, const std::string& input) {
  // The entry belongs to user and group 0, so a process user outside that group may write by the
  // others' bits of 0666.
  add_entry(path, Inode{EntryKind::CharacterDevice, input, "", 0666, 0, 0});
}

void MemoryFileSystem::add_terminal(const std::string& path, const std::string& input) {
  add_device(path, input);
  inode_at(path)->terminal = true;
}

void MemoryFileSystem::add_fifo(const std::string& path) {
  add_entry(path, Inode{EntryKind::Fifo, "", "", 0644, process_.user, process_.user});
}

void MemoryFileSystem::set_mode(const std::string& path, mode_t mode) {
  // The entry must have been added already; inode_at() finds nothing for a missing path.
  inode_at(path)->mode = mode;
}

void MemoryFileSystem::set_owner(const std::string& path, uid_t owner, gid_t group) {
  inode_at(path)->owner = owner;
  inode_at(path)->group = group;
}

void MemoryFileSystem::set_mount_point(const std::string& path) {
  inode_at(path)->mount_point = true;
}

MemoryFileSystem::Inode* MemoryFileSystem::inode_at(const std::string& path) {
  const auto found = names_.find(path);
  // The pointer stays good while entries are added, renamed or removed: map elements do not move,
  // and no inode is ever erased.
  return found == names_.end() ? nullptr : &inodes_.at(found->second);
}

const MemoryFileSystem::Inode* MemoryFileSystem::inode_at(const std::string& path) const {
  const auto found = names_.find(path);
  return found == names_.end() ? nullptr : &inodes_.at(found->second);
}

MemoryFileSystem::Inode* MemoryFileSystem::inode_of(Handle handle) {
  const auto open = handles_.find(handle);
  // Null for a folder's handle as well as for a closed one, which the callers report as
  // Refusal::Other.
  if (open == handles_.end() || open->second.inode < 0) return nullptr;
  return &inodes_.at(open->second.inode);
}

// A folder handle's path; a name that matches no folder for any other.
std::string MemoryFileSystem::folder_of(Handle handle) const {
  const auto open = handles_.find(handle);
  if (open == handles_.end() || open->second.inode >= 0) return "\n";
  return open->second.path;
}

EntryFacts MemoryFileSystem::facts_of(int number) const {
  const Inode& inode = inodes_.at(number);
  EntryFacts facts;
  facts.kind = inode.kind;
  facts.mode = inode.mode;
  facts.owner = inode.owner;
  facts.group = inode.group;
  // Counted afresh from names_, so the number follows every rename and removal: a file with one
  // name that is removed while open shows 0 links.
  facts.links = static_cast<nlink_t>(
      inode.other_links +
      std::count_if(names_.begin(), names_.end(), [&](const auto& n) { return n.second == number; }));
  facts.device = 1;
  facts.inode = static_cast<ino_t>(number);
  facts.mount_point = inode.mount_point;
  return facts;
}

// The host's permission rule: root writes anything; the owner by its bits,
// a member of the group by the group's, everyone else by the others'.
bool MemoryFileSystem::may_write(const Inode& inode) const {
  if (process_.gives_any_owner) return true;
  // The first class that fits decides alone. With mode 0466 the owner is refused, although the
  // group and everyone else may write.
  if (inode.owner == process_.user) return (inode.mode & S_IWUSR) != 0;
  if (std::find(process_.groups.begin(), process_.groups.end(), inode.group) !=
      process_.groups.end()) {
    return (inode.mode & S_IWGRP) != 0;
  }
  return (inode.mode & S_IWOTH) != 0;
}

std::optional<EntryFacts> MemoryFileSystem::facts(const std::string& path) const {
  const auto found = names_.find(path);
  if (found == names_.end()) return std::nullopt;
  return facts_of(found->second);
}

std::optional<std::string> MemoryFileSystem::contents(const std::string& path) const {
  const Inode* inode = inode_at(path);
  if (!inode) return std::nullopt;
  const bool stream =
      inode->kind == EntryKind::CharacterDevice || inode->kind == EntryKind::Fifo;
  // A stream's `bytes` is the input it gives, so what the program wrote has to come from `output`.
  return stream ? inode->output : inode->bytes;
}

std::optional<std::string> MemoryFileSystem::link_target(const std::string& path) const {
  const Inode* inode = inode_at(path);
  if (!inode || inode->kind != EntryKind::Link) return std::nullopt;
  return inode->bytes;
}

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> all;
  for (const auto& [path, inode] : names_) all.push_back(path);
  return all;
}

int MemoryFileSystem::calls(Call call) const {
  const auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

std::optional<Refusal> MemoryFileSystem::injected(Call call) {
  call_log_.push_back(call);
  // Counted before the lookup, so the first call is number 1. After three calls, inject_at(call,
  // 2, ...) is stored under 5 and meets the second call from then. Counts only grow, so such a
  // refusal strikes once.
  const int count = ++calls_[call];
  if (const auto at = refused_at_[call].find(count); at != refused_at_[call].end()) {
    return at->second;
  }
  // A refusal set by number has returned above without taking one from this queue; the queued one
  // waits for the next call.
  std::deque<Refusal>& waiting = injected_[call];
  if (waiting.empty()) return std::nullopt;
  const Refusal refusal = waiting.front();
  waiting.pop_front();
  return refusal;
}

FileSystem::Handle MemoryFileSystem::open_file(int inode) {
  // Numbers only go up, so a handle kept after its close does not come to mean a later entry.
  const Handle handle = next_handle_++;
  handles_[handle] = OpenHandle{"", inode, 0};
  // Counted with the new handle already in the map. Folders have inode -1 and are left out.
  const auto files = static_cast<std::size_t>(std::count_if(
      handles_.begin(), handles_.end(), [](const auto& open) { return open.second.inode >= 0; }));
  most_files_open_ = std::max(most_files_open_, files);
  return handle;
}

// Finds the entry by its whole path and follows a link only in the last part: a link among the
// folders above is no Directory, so the answer is PathMissing. `handle` is set only on success.
Refusal MemoryFileSystem::open(const std::string& raw_path, Handle& handle, int depth) {
  const std::string path = without_trailing_slash(raw_path);
  const Inode* parent = inode_at(parent_of(path));
  if (!parent || parent->kind != EntryKind::Directory) return Refusal::PathMissing;
  const auto found = names_.find(path);
  if (found == names_.end()) return Refusal::FileMissing;
  const Inode& inode = inodes_.at(found->second);
  if (inode.kind == EntryKind::Link) {
    if (depth == kMostLinks) return Refusal::PathMissing;
    const std::string& leads_to = inode.bytes;
    // A relative target starts at the link's folder: "b" read from "/work/a" opens "/work/b".
    return open(leads_to.starts_with('/') ? leads_to : parent_of(path) + "/" + leads_to, handle,
                depth + 1);
  }
  if (inode.kind == EntryKind::Directory) return Refusal::AccessDenied;
  // The slash is gone from `path`, so the raw path is asked: "/work/a/" calls for a folder, and at
  // this point the entry is not one.
  if (raw_path.ends_with('/')) return Refusal::PathMissing;
  handle = open_file(found->second);
  return Refusal::None;
}

Refusal MemoryFileSystem::open_for_reading(const std::string& path, Handle& handle) {
  if (const auto refusal = injected(Call::OpenForReading)) return *refusal;
  return open(path, handle, 0);
}

Refusal MemoryFileSystem::open_root(Handle& folder) {
  if (const auto refusal = injected(Call::OpenRoot)) return *refusal;
  folder = next_handle_++;
  handles_[folder] = OpenHandle{"/", -1, 0};
  return Refusal::None;
}

Refusal MemoryFileSystem::enter_folder(Handle folder, const std::string& name, Handle& inner) {
  if (const auto refusal = injected(Call::EnterFolder)) return *refusal;
  const std::string path = joined(folder_of(folder), name);
  const Inode* inode = inode_at(path);
  if (!inode) return Refusal::FileMissing;
  // A link is refused here too, not followed; a caller that wants to go on has to ask read_link()
  // and enter the target's folders itself.
  if (inode->kind != EntryKind::Directory) return Refusal::PathMissing;
  inner = next_handle_++;
  handles_[inner] = OpenHandle{path, -1, 0};
  return Refusal::None;
}

Refusal MemoryFileSystem::look_at(Handle folder, const std::string& name, EntryFacts& facts) {
  if (const auto refusal = injected(Call::LookAt)) return *refusal;
  const auto found = names_.find(joined(folder_of(folder), name));
  if (found == names_.end()) return Refusal::FileMissing;
  // Facts of the name itself: for a link, those of the link and not of what it leads to.
  facts = facts_of(found->second);
  return Refusal::None;
}

Refusal MemoryFileSystem::read_link(Handle folder, const std::string& name,
                                    std::string& leads_to) {
  if (const auto refusal = injected(Call::ReadLink)) return *refusal;
  const Inode* inode = inode_at(joined(folder_of(folder), name));
  if (!inode) return Refusal::FileMissing;
  if (inode->kind != EntryKind::Link) return Refusal::Other;
  leads_to = inode->bytes;
  return Refusal::None;
}

Refusal MemoryFileSystem::open_for_writing(Handle folder, const std::string& name,
                                           Handle& handle) {
  if (const auto refusal = injected(Call::OpenForWriting)) return *refusal;
  const auto found = names_.find(joined(folder_of(folder), name));
  if (found == names_.end()) return Refusal::FileMissing;
  const Inode& inode = inodes_.at(found->second);
  // A link is refused whatever it leads to, so the caller must reach the final name first. Only
  // after the kind do the permission bits count.
  if (inode.kind == EntryKind::Link || inode.kind == EntryKind::Directory ||
      !may_write(inode)) {
    return Refusal::AccessDenied;
  }
  handle = open_file(found->second);
  return Refusal::None;
}

Refusal MemoryFileSystem::describe(Handle handle, EntryFacts& facts) {
  if (const auto refusal = injected(Call::Describe)) return *refusal;
  const auto open = handles_.find(handle);
  if (open == handles_.end() || open->second.inode < 0) return Refusal::Other;
  // Goes by the inode that was opened, so the facts stay those of the same entry after its name
  // was moved or given to another.
  facts = facts_of(open->second.inode);
  return Refusal::None;
}

// Named as the host names them: hidden, in the folder.
Refusal MemoryFileSystem::create_hidden(Handle folder, Handle& handle, std::string& name) {
  if (const auto refusal = injected(Call::CreateReplacement)) return *refusal;
  const std::string path = folder_of(folder);
  const Inode* parent = inode_at(path);
  if (!parent || parent->kind != EntryKind::Directory) return Refusal::PathMissing;
  if (!may_write(*parent)) return Refusal::AccessDenied;
  // The counter never goes back, so the names run ".mero-1", ".mero-2" and so on, even after an
  // earlier one was renamed or removed. `name` is set only once the folder has passed its checks.
  name = ".mero-" + std::to_string(++replacements_made_);
  const gid_t group = process_.groups.empty() ? process_.user : process_.groups.front();
  // The umask can only take bits away: 022 leaves 0600 whole, 0200 would leave 0400. The handle is
  // opened directly, without asking may_write(), so it can write even then.
  const int inode = add_entry(joined(path, name),
                              Inode{EntryKind::Regular, "", "", mode_t(0600 & ~process_.umask),
                                    process_.user, group});
  handle = open_file(inode);
  return Refusal::None;
}

Refusal MemoryFileSystem::give_attributes(Handle handle, mode_t mode, uid_t owner, gid_t group) {
  if (const auto refusal = injected(Call::GiveAttributes)) return *refusal;
  Inode* inode = inode_of(handle);
  if (!inode) return Refusal::Other;
  // As with chown, -1 leaves the owner or group alone, and naming the present one is no change. A
  // process of user 1000 in group 1000 may pass -1 and 1000, but not owner 2000, nor group 2000
  // unless it is the present one.
  const bool new_owner = owner != static_cast<uid_t>(-1) && owner != inode->owner;
  const bool new_group = group != static_cast<gid_t>(-1) && group != inode->group;
  const bool member = std::find(process_.groups.begin(), process_.groups.end(), group) !=
                      process_.groups.end();
  if (!process_.gives_any_owner && (new_owner || (new_group && !member))) {
    return Refusal::AccessDenied;
  }
  // Reached only after the checks for both, so a refused call changes neither owner, group nor
  // mode.
  if (owner != static_cast<uid_t>(-1)) inode->owner = owner;
  if (group != static_cast<gid_t>(-1)) inode->group = group;
  inode->mode = mode & 07777;
  return Refusal::None;
}

// Nothing is set aside, so the length has no name: only the handle is checked, and a failure has
// to be injected.
Refusal MemoryFileSystem::reserve(Handle handle, std::size_t) {
  if (const auto refusal = injected(Call::Reserve)) return *refusal;
  return inode_of(handle) ? Refusal::None : Refusal::Other;
}

Refusal MemoryFileSystem::sync(Handle handle) {
  if (const auto refusal = injected(Call::Sync)) return *refusal;
  return inode_of(handle) ? Refusal::None : Refusal::Other;
}

Refusal MemoryFileSystem::sync_folder(Handle folder) {
  if (const auto refusal = injected(Call::SyncFolder)) return *refusal;
  // The folder's path must still be among the names; a file's handle gives a path that is not.
  return names_.contains(folder_of(folder)) ? Refusal::None : Refusal::PathMissing;
}

// A sticky folder lets only the owner of an entry, or of the folder, take
// that entry away or put another in its place.
Refusal MemoryFileSystem::rename_in(Handle folder, const std::string& from,
                                    const std::string& to) {
  if (const auto refusal = injected(Call::Replace)) return *refusal;
  const std::string path = folder_of(folder);
  const auto source = names_.find(joined(path, from));
  if (source == names_.end()) return Refusal::FileMissing;
  const Inode* parent = inode_at(path);
  if (!may_write(*parent)) return Refusal::AccessDenied;
  if (const Inode* there = inode_at(joined(path, to))) {
    if (there->kind == EntryKind::Directory) return Refusal::AccessDenied;
    if ((parent->mode & S_ISVTX) && !process_.gives_any_owner && there->owner != process_.user &&
        parent->owner != process_.user) {
      return Refusal::AccessDenied;
    }
  }
  // Copied out first, since the erase ends `source`. The erase comes before the new name is set:
  // the other way round, a rename to the same name would lose the entry. An entry that held the
  // target name keeps its inode for open handles.
  const int inode = source->second;
  names_.erase(source);
  names_[joined(path, to)] = inode;
  return Refusal::None;
}

Refusal MemoryFileSystem::remove_in(Handle folder, const std::string& name) {
  if (const auto refusal = injected(Call::Remove)) return *refusal;
  // Takes away this one name; other hard links and open handles still reach the inode.
  return names_.erase(joined(folder_of(folder), name)) == 1 ? Refusal::None
                                                             : Refusal::FileMissing;
}

Refusal MemoryFileSystem::read(Handle handle, std::span<unsigned char> into, std::size_t& count) {
  if (const auto refusal = injected(Call::Read)) return *refusal;
  Inode* inode = inode_of(handle);
  if (!inode) return Refusal::Other;
  std::size_t& offset = handles_.at(handle).offset;
  // The smallest of the buffer, the bytes left and the test's limit. Ten bytes read into a buffer
  // of eight with limit_reads(4) come as 4, 4, 2 and then 0, which is the end.
  count = std::min({into.size(), inode->bytes.size() - std::min(offset, inode->bytes.size()),
                    read_limit_.value_or(into.size())});
  std::copy_n(inode->bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
  offset += count;
  read_sizes_.push_back(count);
  return Refusal::None;
}

Refusal MemoryFileSystem::write(Handle handle, std::span<const unsigned char> bytes,
                                std::size_t& written) {
  if (const auto refusal = injected(Call::Write)) return *refusal;
  Inode* inode = inode_of(handle);
  if (!inode) return Refusal::Other;
  written = std::min(bytes.size(), write_limit_.value_or(bytes.size()));
  // injected() has counted this write already, so calls() is its own number. With limit_writes(10)
  // and shorten_write_at(2, 3), three writes of 20 bytes take 10, 3 and 10.
  if (const auto at = shortened_at_.find(calls(Call::Write)); at != shortened_at_.end()) {
    written = std::min(written, at->second);
  }
  const bool stream = inode->kind == EntryKind::CharacterDevice || inode->kind == EntryKind::Fifo;
  std::string& target = stream ? inode->output : inode->bytes;
  std::size_t& offset = handles_.at(handle).offset;
  // A stream has no position to write at: each write goes behind what is already there.
  if (stream) offset = target.size();
  // Grows the file but never shortens it, so bytes behind the written part remain. After a cut to
  // 0 with the offset at 5, writing 3 bytes gives 8, the first five zero, as on a real file.
  if (target.size() < offset + written) target.resize(offset + written);
  std::copy_n(bytes.begin(), written, target.begin() + static_cast<std::ptrdiff_t>(offset));
  offset += written;
  write_sizes_.push_back(written);
  // Facts are copied now, because the mode, owner or links may change later. A refused write adds
  // nothing here or to write_sizes_, only to the call log.
  written_entries_.push_back(facts_of(handles_.at(handle).inode));
  return Refusal::None;
}

Refusal MemoryFileSystem::cut(Handle handle, std::size_t length) {
  if (const auto refusal = injected(Call::Cut)) return *refusal;
  Inode* inode = inode_of(handle);
  if (!inode) return Refusal::Other;
  // As on a real file: the length changes, the offset stays; a device or a
  // FIFO has no length to cut.
  if (inode->kind == EntryKind::Regular) inode->bytes.resize(length);
  return Refusal::None;
}

Refusal MemoryFileSystem::close(Handle handle) {
  // The kind must be read before the erase, as it decides which call is counted; an unknown handle
  // counts as Close.
  const auto open = handles_.find(handle);
  const bool folder = open != handles_.end() && open->second.inode < 0;
  // Erased before a refusal is looked for, so a refused close frees the handle all the same and
  // open_handles() goes down.
  const bool was_open = handles_.erase(handle) == 1;
  if (const auto refusal = injected(folder ? Call::CloseFolder : Call::Close)) return *refusal;
  return was_open ? Refusal::None : Refusal::Other;
}

bool MemoryFileSystem::is_character_device(Handle handle) {
  const Inode* inode = inode_of(handle);
  return inode && inode->kind == EntryKind::CharacterDevice;
}

bool MemoryFileSystem::is_terminal(Handle handle) {
  const Inode* inode = inode_of(handle);
  return inode && inode->terminal;
}

bool MemoryFileSystem::exists(const std::string& path) {
  // Asks for the name alone: a link counts even when it leads nowhere.
  return names_.contains(without_trailing_slash(path));
}

std::vector<std::string> MemoryFileSystem::list_directory(const std::string& raw_path) {
  const std::string path = without_trailing_slash(raw_path);
  std::vector<std::string> names;
  for (const auto& [entry_path, inode] : names_) {
    // The root is its own parent and would otherwise be listed in itself, with an empty name.
    // Entries deeper down have another parent and are passed over; a missing folder gives an empty
    // list.
    if (entry_path != "/" && parent_of(entry_path) == path) {
      names.push_back(entry_path.substr(entry_path.find_last_of('/') + 1));
    }
  }
  // Directory order is not byte order on a real host either.
  std::reverse(names.begin(), names.end());
  return names;
}

}  // namespace mero::files

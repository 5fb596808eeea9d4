/*
 * Keeps a file tree in one map from path to entry, and a second map from open handle to path and
 * offset. Opening or creating a file hands out a handle, through which reads, writes and cuts find
 * the entry. The public operations that return a Refusal ask injected(), which counts the call and
 * gives back any refusal the test planted; they do so before changing anything, except close(),
 * which drops its handle first. Folders hold no list of children: what lies in one is worked out
 * from the paths.
 */
#include "support/memory_file_system.h"

#include <algorithm>

namespace mero::files {
namespace {

// "/work/a.txt" gives "/work"; "/a", "/" itself and a name without a slash all give "/".
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() {
  entries_["/"] = Entry{Kind::Directory, "", "", true};
  add_directory("/work");
}

void MemoryFileSystem::add_directory(const std::string& path) {
  if (path != "/") add_directory(parent_of(path));
  // try_emplace leaves an existing entry alone, so adding a file never resets the folders above
  // it.
  entries_.try_emplace(path, Entry{Kind::Directory, "", "", true});
}

void MemoryFileSystem::add_file(const std::string& path, const std::string& bytes,
                                bool writable) {
  add_directory(parent_of(path));
  entries_[path] = Entry{Kind::File, bytes, "", writable};
}

void MemoryFileSystem::add_linked_file(const std::string& path, const std::string& bytes) {
  add_file(path, bytes);
  // A second name makes is_replaceable() say no for this file.
  entries_[path].links = 2;
}

void MemoryFileSystem::add_link(const std::string& path, const std::string& leads_to,
                                bool followable) {
  add_directory(parent_of(path));
  Entry link{Kind::Link, leads_to, "", true};
  link.followable = followable;
  entries_[path] = link;
}

void MemoryFileSystem::add_device(const std::string& path, const std::string& input) {
  add_directory(parent_of(path));
  entries_[path] = Entry{Kind::Device, input, "", true};
}

void MemoryFileSystem::add_terminal(const std::string& path, const std::string& input) {
  add_device(path, input);
  entries_[path].terminal = true;
}

std::optional<std::string> MemoryFileSystem::contents(const std::string& path) const {
  const auto found = entries_.find(path);
  if (found == entries_.end()) return std::nullopt;
  // Links are not followed here: for a link this gives the path it leads to.
  return found->second.kind == Kind::Device ? found->second.output : found->second.bytes;
}

std::optional<std::string> MemoryFileSystem::link_target(const std::string& path) const {
  const auto found = entries_.find(path);
  if (found == entries_.end() || found->second.kind != Kind::Link) return std::nullopt;
  return found->second.bytes;
}

int MemoryFileSystem::calls(Call call) const {
  const auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

std::optional<Refusal> MemoryFileSystem::injected(Call call) {
  // Refused calls are counted too. After two writes, inject_at(Call::Write, 1, ...) is stored
  // under 3, and the next write raises the count to 3 and meets it.
  const int count = ++calls_[call];
  // A refusal set for this very count goes first and leaves the queued ones waiting for later
  // calls. The count only rises, so the stored entry is met once.
  if (const auto at = refused_at_[call].find(count); at != refused_at_[call].end()) {
    return at->second;
  }
  std::deque<Refusal>& waiting = injected_[call];
  if (waiting.empty()) return std::nullopt;
  const Refusal refusal = waiting.front();
  waiting.pop_front();
  return refusal;
}

Refusal MemoryFileSystem::open(const std::string& raw_path, bool for_writing, Handle& handle) {
  // The slash is taken off for the lookup, but raw_path is kept because the slash still matters
  // below.
  const std::string path = without_trailing_slash(raw_path);
  const auto parent = entries_.find(parent_of(path));
  if (parent == entries_.end() || parent->second.kind != Kind::Directory) {
    return Refusal::PathMissing;
  }
  const auto found = entries_.find(path);
  if (found == entries_.end()) return Refusal::FileMissing;
  if (found->second.kind == Kind::Link) {
    // Writing opens only a resolved save target: a link there is refused.
    if (for_writing) return Refusal::PathMissing;
    const std::string& leads_to = found->second.bytes;
    // A relative link starts from its own folder: "/work/a" leading to "b" opens "/work/b".
    // Passing false is right because writing has already returned above.
    return open(leads_to.starts_with('/') ? leads_to : parent_of(path) + "/" + leads_to, false,
                handle);
  }
  if (found->second.kind == Kind::Directory) return Refusal::AccessDenied;
  // A trailing slash asks for a folder, so "/work/a.txt/" is refused even though the file is
  // there.
  if (raw_path.ends_with('/')) return Refusal::PathMissing;
  if (for_writing && !found->second.writable) return Refusal::AccessDenied;
  // Handle numbers are not used again after a close, so a closed handle finds nothing in handles_.
  handle = next_handle_++;
  handles_[handle] = OpenHandle{path, 0};
  return Refusal::None;
}

Refusal MemoryFileSystem::open_for_reading(const std::string& path, Handle& handle) {
  if (const auto refusal = injected(Call::OpenForReading)) return *refusal;
  return open(path, false, handle);
}

Refusal MemoryFileSystem::open_for_writing(const std::string& path, Handle& handle) {
  if (const auto refusal = injected(Call::OpenForWriting)) return *refusal;
  return open(path, true, handle);
}

Refusal MemoryFileSystem::resolve_save_target(const std::string& path, std::string& target) {
  if (const auto refusal = injected(Call::ResolveSaveTarget)) return *refusal;
  target = without_trailing_slash(path);
  for (int links = 0;; ++links) {
    const auto found = entries_.find(target);
    // A missing entry is also a good end, since a save may create a new file there.
    if (found == entries_.end() || found->second.kind != Kind::Link) return Refusal::None;
    if (!found->second.followable) return Refusal::AccessDenied;
    // A chain of 40 links is still followed; a 41st is refused, which also ends a circle of links.
    if (links == 40) return Refusal::PathMissing;
    const std::string& leads_to = found->second.bytes;
    target = leads_to.starts_with('/') ? leads_to : parent_of(target) + "/" + leads_to;
  }
}

bool MemoryFileSystem::is_replaceable(Handle handle) {
  const Entry* entry = entry_of(handle);
  return entry && entry->kind == Kind::File && entry->links == 1;
}

// Named as the host names them: hidden, in the target's folder.
Refusal MemoryFileSystem::create_replacement(const std::string& target, Handle,
                                             Handle& handle, std::string& path) {
  if (const auto refusal = injected(Call::CreateReplacement)) return *refusal;
  const auto parent = entries_.find(parent_of(target));
  if (parent == entries_.end() || parent->second.kind != Kind::Directory) {
    return Refusal::PathMissing;
  }
  // The first replacement made for "/work/a.txt" is "/work/.mero-1". The number goes up with each
  // one, whatever the folder, so the names do not repeat.
  path = parent_of(target) + "/.mero-" + std::to_string(++replacements_made_);
  entries_[path] = Entry{Kind::File, "", "", true};
  handle = next_handle_++;
  handles_[handle] = OpenHandle{path, 0};
  return Refusal::None;
}

Refusal MemoryFileSystem::sync(Handle handle) {
  if (const auto refusal = injected(Call::Sync)) return *refusal;
  return entry_of(handle) ? Refusal::None : Refusal::Other;
}

Refusal MemoryFileSystem::replace(const std::string& from, const std::string& to) {
  if (const auto refusal = injected(Call::Replace)) return *refusal;
  const auto source = entries_.find(from);
  if (source == entries_.end()) return Refusal::FileMissing;
  if (const auto there = entries_.find(to);
      there != entries_.end() && there->second.kind == Kind::Directory) {
    return Refusal::AccessDenied;
  }
  // The whole entry moves, so the target takes over the source's writable flag and link count
  // along with its bytes.
  entries_[to] = source->second;
  entries_.erase(from);
  return Refusal::None;
}

Refusal MemoryFileSystem::sync_folder(const std::string& path) {
  if (const auto refusal = injected(Call::SyncFolder)) return *refusal;
  // The path is that of an entry inside the folder; it is the parent that must exist.
  return entries_.contains(parent_of(path)) ? Refusal::None : Refusal::PathMissing;
}

Refusal MemoryFileSystem::remove(const std::string& path) {
  if (const auto refusal = injected(Call::Remove)) return *refusal;
  return entries_.erase(path) == 1 ? Refusal::None : Refusal::FileMissing;
}

// A handle remembers a path, not an entry. After a replace() it reaches whatever now stands at
// that path, and at() throws if nothing does, so a handle must not be used for reading or writing
// once its path is removed or renamed. close() still works then, as it does not look up the entry.
MemoryFileSystem::Entry* MemoryFileSystem::entry_of(Handle handle) {
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return nullptr;
  return &entries_.at(open->second.path);
}

Refusal MemoryFileSystem::read(Handle handle, std::span<unsigned char> into, std::size_t& count) {
  if (const auto refusal = injected(Call::Read)) return *refusal;
  Entry* entry = entry_of(handle);
  if (!entry) return Refusal::Other;
  std::size_t& offset = handles_.at(handle).offset;
  // The smallest of the buffer, the bytes left and the read limit: at offset 8 of a 10-byte file,
  // a 4-byte buffer gets 2. The inner min keeps the unsigned subtraction from wrapping when a cut
  // has left the offset past the end. A count of 0 with no refusal is the end of the file.
  count = std::min({into.size(), entry->bytes.size() - std::min(offset, entry->bytes.size()),
                    read_limit_.value_or(into.size())});
  std::copy_n(entry->bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
  offset += count;
  read_sizes_.push_back(count);
  return Refusal::None;
}

Refusal MemoryFileSystem::write(Handle handle, std::span<const unsigned char> bytes,
                                std::size_t& written) {
  if (const auto refusal = injected(Call::Write)) return *refusal;
  Entry* entry = entry_of(handle);
  if (!entry) return Refusal::Other;
  written = std::min(bytes.size(), write_limit_.value_or(bytes.size()));
  // injected() has already counted this write, so calls() gives its own number and must be read
  // after it.
  if (const auto at = shortened_at_.find(calls(Call::Write)); at != shortened_at_.end()) {
    written = std::min(written, at->second);
  }
  std::string& target = entry->kind == Kind::Device ? entry->output : entry->bytes;
  std::size_t& offset = handles_.at(handle).offset;
  if (entry->kind == Kind::Device) offset = target.size();
  // The contents only grow here: a write in the middle keeps the tail. After a cut at offset 5,
  // writing 3 bytes makes 8, the first five of them zero.
  if (target.size() < offset + written) target.resize(offset + written);
  std::copy_n(bytes.begin(), written, target.begin() + static_cast<std::ptrdiff_t>(offset));
  offset += written;
  write_sizes_.push_back(written);
  return Refusal::None;
}

Refusal MemoryFileSystem::cut(Handle handle) {
  if (const auto refusal = injected(Call::Cut)) return *refusal;
  Entry* entry = entry_of(handle);
  if (!entry) return Refusal::Other;
  // As on a real file: the length goes to zero, the offset stays; a device
  // has no length to cut.
  if (entry->kind == Kind::File) entry->bytes.clear();
  return Refusal::None;
}

Refusal MemoryFileSystem::close(Handle handle) {
  // The handle goes before the injected refusal is looked up, so a refused close still lowers
  // open_handles().
  const bool was_open = handles_.erase(handle) == 1;
  if (const auto refusal = injected(Call::Close)) return *refusal;
  return was_open ? Refusal::None : Refusal::Other;
}

bool MemoryFileSystem::is_character_device(Handle handle) {
  const Entry* entry = entry_of(handle);
  return entry && entry->kind == Kind::Device;
}

bool MemoryFileSystem::is_terminal(Handle handle) {
  const Entry* entry = entry_of(handle);
  return entry && entry->terminal;
}

bool MemoryFileSystem::exists(const std::string& path) {
  // A link counts as existing even when nothing stands where it leads.
  return entries_.contains(without_trailing_slash(path));
}

std::vector<std::string> MemoryFileSystem::list_directory(const std::string& raw_path) {
  const std::string path = without_trailing_slash(raw_path);
  std::vector<std::string> names;
  for (const auto& [entry_path, entry] : entries_) {
    // Only direct children match. The root is left out by name because parent_of() gives "/" for
    // it, and it would otherwise list itself.
    if (entry_path != "/" && parent_of(entry_path) == path) {
      names.push_back(entry_path.substr(entry_path.find_last_of('/') + 1));
    }
  }
  // Directory order is not byte order on a real host either.
  std::reverse(names.begin(), names.end());
  return names;
}

}  // namespace mero::files

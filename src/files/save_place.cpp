#include "files/save_place.h"

#include <vector>

#include "files/save_rules.h"

namespace mero::files {
namespace {

// The components of `path` onto `pending`, the first one last, so that the
// walk takes them from the back.
void push_components(const std::string& path, std::vector<std::string>& pending) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  pending.insert(pending.end(), components.rbegin(), components.rend());
}

// The walk's folder: one handle open at a time, given back when it moves on.
class Walk {
 public:
  explicit Walk(FileSystem& file_system) : file_system_(file_system) {}
  ~Walk() {
    if (folder_ >= 0) file_system_.close(folder_);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  Refusal to_root() { return move(-1, "/"); }
  Refusal into(const std::string& name) { return move(folder_, name); }
  FileSystem::Handle folder() const { return folder_; }
  const EntryFacts& facts() const { return facts_; }
  FileSystem::Handle release() {
    const FileSystem::Handle folder = folder_;
    folder_ = -1;
    return folder;
  }

 private:
  Refusal move(FileSystem::Handle from, const std::string& name) {
    FileSystem::Handle next = -1;
    Refusal refusal = from < 0 ? file_system_.open_root(next)
                               : file_system_.enter_folder(from, name, next);
    if (refusal == Refusal::FileMissing) refusal = Refusal::PathMissing;
    if (refusal != Refusal::None) return refusal;
    if (folder_ >= 0) file_system_.close(folder_);
    folder_ = next;
    return file_system_.look_at(folder_, ".", facts_);
  }

  FileSystem& file_system_;
  FileSystem::Handle folder_ = -1;
  EntryFacts facts_;
};

}  // namespace

Refusal find_save_place(FileSystem& file_system, const std::string& path, SavePlace& place) {
  Walk walk(file_system);
  if (const Refusal refusal = walk.to_root(); refusal != Refusal::None) return refusal;
  std::vector<std::string> pending;
  push_components(path, pending);
  const uid_t user = file_system.process().user;
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    const bool last = pending.empty();
    if (name == ".") continue;
    if (name == "..") {
      if (const Refusal refusal = walk.into(name); refusal != Refusal::None) return refusal;
      continue;
    }
    EntryFacts entry;
    const Refusal looked = file_system.look_at(walk.folder(), name, entry);
    if (looked == Refusal::FileMissing && last) {
      place = {walk.release(), walk.facts(), name, EntryFacts{}};
      return Refusal::None;
    }
    if (looked == Refusal::FileMissing) return Refusal::PathMissing;
    if (looked != Refusal::None) return looked;
    if (entry.kind == EntryKind::Link) {
      if (!link_may_be_followed(user, entry, walk.facts())) return Refusal::AccessDenied;
      if (++links > kMostLinks) return Refusal::PathMissing;
      std::string leads_to;
      if (entry.leads_to_object) {
        const std::optional<std::string> named = file_system.name_behind(walk.folder(), name);
        if (!named) {
          if (!last) return Refusal::PathMissing;
          place = {walk.release(), walk.facts(), name, entry};
          return Refusal::None;
        }
        leads_to = *named;
      } else if (const Refusal refusal = file_system.read_link(walk.folder(), name, leads_to);
                 refusal != Refusal::None) {
        return refusal;
      }
      if (leads_to.starts_with('/')) {
        if (const Refusal refusal = walk.to_root(); refusal != Refusal::None) return refusal;
      }
      push_components(leads_to, pending);
      continue;
    }
    if (!last) {
      if (entry.kind != EntryKind::Directory) return Refusal::PathMissing;
      if (const Refusal refusal = walk.into(name); refusal != Refusal::None) return refusal;
      continue;
    }
    place = {walk.release(), walk.facts(), name, entry};
    return Refusal::None;
  }
  // The path ends in a folder (or is the root): no file to save into.
  return Refusal::AccessDenied;
}

}  // namespace mero::files

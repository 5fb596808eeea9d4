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

// One walk down a path: the folder it stands in (one handle open at a time,
// given back when it moves on), the components still to go, the links
// followed so far.
class Walk {
 public:
  Walk(FileSystem& file_system, const std::string& path)
      : file_system_(file_system), user_(file_system.process().user) {
    push_components(path, pending_);
  }
  ~Walk() {
    if (folder_ >= 0) file_system_.close(folder_);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  Refusal run(SavePlace& place) {
    if (const Refusal refusal = move(-1, "/"); refusal != Refusal::None) return refusal;
    bool done = false;
    while (!pending_.empty() && !done) {
      const std::string name = pending_.back();
      pending_.pop_back();
      if (const Refusal refusal = step(name, place, done); refusal != Refusal::None) {
        return refusal;
      }
    }
    // A path that ends in a folder (or is the root) has no file to save into.
    return done ? Refusal::None : Refusal::AccessDenied;
  }

 private:
  // Takes one component: into a folder, along a link, or to the end.
  Refusal step(const std::string& name, SavePlace& place, bool& done) {
    if (name == ".") return Refusal::None;
    if (name == "..") return move(folder_, name);
    const bool last = pending_.empty();
    EntryFacts entry;
    const Refusal looked = file_system_.look_at(folder_, name, entry);
    if (looked == Refusal::FileMissing) {
      if (!last) return Refusal::PathMissing;
      return end_at(name, EntryFacts{}, place, done);
    }
    if (looked != Refusal::None) return looked;
    if (entry.kind == EntryKind::Link) return follow(name, entry, place, done);
    if (last) return end_at(name, entry, place, done);
    if (entry.kind != EntryKind::Directory) return Refusal::PathMissing;
    return move(folder_, name);
  }

  // A link may be followed as the protected-symlinks rule allows; one of
  // /proc leads on by the name of what is open, or is the entry itself.
  Refusal follow(const std::string& name, const EntryFacts& link, SavePlace& place, bool& done) {
    if (!link_may_be_followed(user_, link, facts_)) return Refusal::AccessDenied;
    if (++links_ > kMostLinks) return Refusal::PathMissing;
    std::string leads_to;
    if (link.leads_to_object) {
      const std::optional<std::string> named = file_system_.name_behind(folder_, name);
      if (!named) {
        if (!pending_.empty()) return Refusal::PathMissing;
        return end_at(name, link, place, done);
      }
      leads_to = *named;
    } else if (const Refusal refusal = file_system_.read_link(folder_, name, leads_to);
               refusal != Refusal::None) {
      return refusal;
    }
    if (leads_to.starts_with('/')) {
      if (const Refusal refusal = move(-1, "/"); refusal != Refusal::None) return refusal;
    }
    push_components(leads_to, pending_);
    return Refusal::None;
  }

  Refusal end_at(const std::string& name, const EntryFacts& entry, SavePlace& place,
                 bool& done) {
    place = {folder_, facts_, name, entry};
    folder_ = -1;  // the caller's now
    done = true;
    return Refusal::None;
  }

  // Into the folder `name` of `from`, or to the root (`from` -1).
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
  const uid_t user_;
  std::vector<std::string> pending_;
  int links_ = 0;
  FileSystem::Handle folder_ = -1;
  EntryFacts facts_;  // the folder's
};

}  // namespace

Refusal find_save_place(FileSystem& file_system, const std::string& path, SavePlace& place) {
  return Walk(file_system, path).run(place);
}

}  // namespace mero::files

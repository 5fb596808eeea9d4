#pragma once
// MemoryFileSystem: a FileSystem held in memory for tests: entries with
// owners, modes and hard links, the host's permission rules, refusals that a
// test injects call by call, and a record of the calls and of every write.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace mero::files {

class MemoryFileSystem : public FileSystem {
 public:
  enum class Call {
    OpenForReading,
    OpenRoot,
    EnterFolder,
    LookAt,
    ReadLink,
    OpenForWriting,
    Describe,
    CreateReplacement,
    GiveAttributes,
    Reserve,
    Read,
    Write,
    Cut,
    Sync,
    Close,
    CloseFolder,
    Replace,
    SyncFolder,
    Remove,
  };

  // The user that owns what a test adds unless it says otherwise, and
  // another one.
  static constexpr uid_t kUser = 1000;
  static constexpr uid_t kOtherUser = 2000;

  MemoryFileSystem();

  // Entries; the folders above a new entry are made as needed (mode 0755,
  // the process user's). A new entry belongs to the process user.
  void add_directory(const std::string& path);
  void add_file(const std::string& path, const std::string& bytes, bool writable = true);
  // A file with another name elsewhere: a save writes it in place.
  void add_linked_file(const std::string& path, const std::string& bytes);
  // A second name of the entry `existing`.
  void add_hard_link(const std::string& path, const std::string& existing);
  // A symbolic link to `leads_to` (absolute, or from the link's folder). One
  // that may not be followed is another user's in a folder made shared.
  void add_link(const std::string& path, const std::string& leads_to, bool followable = true);
  // A character device that gives `input` when read and keeps what is written.
  void add_device(const std::string& path, const std::string& input = "");
  // A device that is a terminal.
  void add_terminal(const std::string& path, const std::string& input = "");
  // A FIFO that keeps what is written to it.
  void add_fifo(const std::string& path);
  // The entry's permission bits (with set-user, set-group and sticky),
  // owner, group, and whether another file system is mounted on it.
  void set_mode(const std::string& path, mode_t mode);
  void set_owner(const std::string& path, uid_t owner, gid_t group);
  void set_mount_point(const std::string& path);
  void set_working_directory(std::optional<std::string> path) { working_directory_ = path; }
  // Who saves: kUser of group kUser, umask 022, unless a test says otherwise.
  void set_process(const ProcessFacts& process) { process_ = process; }

  // The next call of that kind is refused (one refusal per call, in order).
  void inject(Call call, Refusal refusal) { injected_[call].push_back(refusal); }
  // The `nth` call of that kind from now on (1: the next one) is refused.
  void inject_at(Call call, int nth, Refusal refusal) {
    refused_at_[call][calls(call) + nth] = refusal;
  }
  // Every write from now on takes at most `bytes` bytes, every read gives
  // at most `bytes` bytes.
  void limit_writes(std::size_t bytes) { write_limit_ = bytes; }
  void limit_reads(std::size_t bytes) { read_limit_ = bytes; }
  // The `nth` write from now on takes at most `bytes` bytes.
  void shorten_write_at(int nth, std::size_t bytes) {
    shortened_at_[calls(Call::Write) + nth] = bytes;
  }

  // What an entry is, a link not followed; nothing when missing.
  std::optional<EntryFacts> facts(const std::string& path) const;
  // A file's bytes, or what was written to a device or FIFO; nothing when
  // missing.
  std::optional<std::string> contents(const std::string& path) const;
  // Where a link leads; nothing when `path` is no link.
  std::optional<std::string> link_target(const std::string& path) const;
  // Every entry's path, in byte order.
  std::vector<std::string> paths() const;
  std::size_t open_handles() const { return handles_.size(); }
  // The most files (not folders) that were open at the same time.
  std::size_t most_files_open() const { return most_files_open_; }
  int calls(Call call) const;
  // Every call made, refused or not, in order.
  const std::vector<Call>& call_log() const { return call_log_; }
  // The size that each read gave and each write took, in call order.
  const std::vector<std::size_t>& read_sizes() const { return read_sizes_; }
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }
  // The entry that each write went to, as it was at the write.
  const std::vector<EntryFacts>& written_entries() const { return written_entries_; }

  Refusal open_for_reading(const std::string& path, Handle& handle) override;
  Refusal open_root(Handle& folder) override;
  Refusal enter_folder(Handle folder, const std::string& name, Handle& inner) override;
  Refusal look_at(Handle folder, const std::string& name, EntryFacts& facts) override;
  Refusal read_link(Handle folder, const std::string& name, std::string& leads_to) override;
  std::optional<std::string> name_behind(Handle, const std::string&) override {
    return std::nullopt;
  }
  Refusal open_for_writing(Handle folder, const std::string& name, Handle& handle) override;
  Refusal describe(Handle handle, EntryFacts& facts) override;
  ProcessFacts process() override { return process_; }
  Refusal create_hidden(Handle folder, Handle& handle, std::string& name) override;
  Refusal give_attributes(Handle handle, mode_t mode, uid_t owner, gid_t group) override;
  Refusal reserve(Handle handle, std::size_t length) override;
  Refusal sync(Handle handle) override;
  Refusal sync_folder(Handle folder) override;
  Refusal rename_in(Handle folder, const std::string& from, const std::string& to) override;
  Refusal remove_in(Handle folder, const std::string& name) override;
  Refusal read(Handle handle, std::span<unsigned char> into, std::size_t& count) override;
  Refusal write(Handle handle, std::span<const unsigned char> bytes,
                std::size_t& written) override;
  Refusal cut(Handle handle, std::size_t length) override;
  Refusal close(Handle handle) override;
  bool is_character_device(Handle handle) override;
  bool is_terminal(Handle handle) override;
  std::optional<std::string> working_directory() override { return working_directory_; }
  bool exists(const std::string& path) override;
  std::vector<std::string> list_directory(const std::string& path) override;

 private:
  struct Inode {
    EntryKind kind = EntryKind::Regular;
    std::string bytes;   // a file's contents; a device's input; where a link leads
    std::string output;  // what was written to a device or a FIFO
    mode_t mode = 0644;
    uid_t owner = kUser;
    gid_t group = kUser;
    bool terminal = false;
    bool mount_point = false;
    int other_links = 0;  // names outside this file system's view
  };
  struct OpenHandle {
    std::string path;  // a folder's path
    int inode = -1;    // a file's; -1 for a folder
    std::size_t offset = 0;
  };

  // The injected refusal for this call, if one waits; counts the call.
  std::optional<Refusal> injected(Call call);
  int add_entry(const std::string& path, Inode inode);
  Inode* inode_at(const std::string& path);
  const Inode* inode_at(const std::string& path) const;
  Inode* inode_of(Handle handle);
  std::string folder_of(Handle handle) const;
  EntryFacts facts_of(int inode) const;
  bool may_write(const Inode& inode) const;
  Handle open_file(int inode);
  Refusal open(const std::string& path, Handle& handle, int depth);

  std::map<std::string, int> names_;  // path -> inode
  std::map<int, Inode> inodes_;
  int next_inode_ = 1;
  std::map<Handle, OpenHandle> handles_;
  Handle next_handle_ = 3;
  std::size_t most_files_open_ = 0;
  int replacements_made_ = 0;
  ProcessFacts process_;
  std::optional<std::string> working_directory_ = "/work";
  std::map<Call, std::deque<Refusal>> injected_;
  std::map<Call, std::map<int, Refusal>> refused_at_;  // by the call's count
  std::map<int, std::size_t> shortened_at_;            // by the write's count
  std::map<Call, int> calls_;
  std::vector<Call> call_log_;
  std::optional<std::size_t> write_limit_;
  std::optional<std::size_t> read_limit_;
  std::vector<std::size_t> read_sizes_;
  std::vector<std::size_t> write_sizes_;
  std::vector<EntryFacts> written_entries_;
};

}  // namespace mero::files

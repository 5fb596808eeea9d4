#pragma once
// MemoryFileSystem: a FileSystem held in memory for tests, with refusals that
// a test injects call by call and a record of every transfer's size.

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
    OpenForWriting,
    ResolveSaveTarget,
    CreateReplacement,
    Read,
    Write,
    Cut,
    Sync,
    Close,
    Replace,
    SyncFolder,
    Remove,
  };

  MemoryFileSystem();

  // Entries; the directories above a new entry are made as needed.
  void add_directory(const std::string& path);
  void add_file(const std::string& path, const std::string& bytes, bool writable = true);
  // A file with another name elsewhere: a save writes it in place.
  void add_linked_file(const std::string& path, const std::string& bytes);
  // A symbolic link to `leads_to` (absolute, or from the link's folder);
  // one that may not be followed refuses a save with AccessDenied.
  void add_link(const std::string& path, const std::string& leads_to, bool followable = true);
  // A character device that gives `input` when read and keeps what is written.
  void add_device(const std::string& path, const std::string& input = "");
  // A device that is a terminal.
  void add_terminal(const std::string& path, const std::string& input = "");
  void set_working_directory(std::optional<std::string> path) { working_directory_ = path; }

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

  // A file's bytes, or what was written to a device; nothing when missing.
  std::optional<std::string> contents(const std::string& path) const;
  // Where a link leads; nothing when `path` is no link.
  std::optional<std::string> link_target(const std::string& path) const;
  std::size_t open_handles() const { return handles_.size(); }
  int calls(Call call) const;
  // The size that each read gave and each write took, in call order.
  const std::vector<std::size_t>& read_sizes() const { return read_sizes_; }
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }

  Refusal open_for_reading(const std::string& path, Handle& handle) override;
  Refusal open_for_writing(const std::string& path, Handle& handle) override;
  Refusal resolve_save_target(const std::string& path, std::string& target) override;
  bool is_replaceable(Handle handle) override;
  Refusal create_replacement(const std::string& target, Handle like, Handle& handle,
                             std::string& path) override;
  Refusal sync(Handle handle) override;
  Refusal replace(const std::string& from, const std::string& to) override;
  Refusal sync_folder(const std::string& path) override;
  Refusal remove(const std::string& path) override;
  Refusal read(Handle handle, std::span<unsigned char> into, std::size_t& count) override;
  Refusal write(Handle handle, std::span<const unsigned char> bytes,
                std::size_t& written) override;
  Refusal cut(Handle handle) override;
  Refusal close(Handle handle) override;
  bool is_character_device(Handle handle) override;
  bool is_terminal(Handle handle) override;
  std::optional<std::string> working_directory() override { return working_directory_; }
  bool exists(const std::string& path) override;
  std::vector<std::string> list_directory(const std::string& path) override;

 private:
  enum class Kind { Directory, File, Device, Link };
  struct Entry {
    Kind kind = Kind::File;
    std::string bytes;  // a file's contents; a device's input; where a link leads
    std::string output;  // what was written to a device
    bool writable = true;
    bool terminal = false;
    int links = 1;
    bool followable = true;
  };
  struct OpenHandle {
    std::string path;
    std::size_t offset = 0;
  };

  // The injected refusal for this call, if one waits; counts the call.
  std::optional<Refusal> injected(Call call);
  Refusal open(const std::string& path, bool for_writing, Handle& handle);
  Entry* entry_of(Handle handle);

  std::map<std::string, Entry> entries_;
  std::map<Handle, OpenHandle> handles_;
  Handle next_handle_ = 3;
  int replacements_made_ = 0;
  std::optional<std::string> working_directory_ = "/work";
  std::map<Call, std::deque<Refusal>> injected_;
  std::map<Call, std::map<int, Refusal>> refused_at_;  // by the call's count
  std::map<int, std::size_t> shortened_at_;            // by the write's count
  std::map<Call, int> calls_;
  std::optional<std::size_t> write_limit_;
  std::optional<std::size_t> read_limit_;
  std::vector<std::size_t> read_sizes_;
  std::vector<std::size_t> write_sizes_;
};

}  // namespace mero::files

#pragma once
// PosixFileSystem: FileSystem on the POSIX calls of the host, every system
// call that the files of a run make; the rules that use it are in files/.
// TransferWaits: where its transfers wait, the host in a run.

#include <sys/types.h>

#include <map>

#include "os/file_system.h"

namespace mero::os {

// How a transfer waits, so that the run is never stuck in one: the host
// watches its signals and its keyboard meanwhile.
class TransferWaits {
 public:
  virtual ~TransferWaits() = default;
  // Returns true once `fd` is ready for `events` (kReadable or kWritable), or
  // false when it is not and must not be waited for (the run is ending).
  // May end the run by throwing.
  virtual bool until_ready(int fd, short events) = 0;
  // Acts on what has arrived, without waiting: after every transfer on `fd`,
  // so that work that never waits (an endless device) still notices a
  // signal or a break, and after a call that a signal interrupted (`fd` -1
  // when there is no handle yet). May end the run by throwing.
  virtual void check(int fd) = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  // Without `waits`, a transfer waits for its handle alone.
  explicit PosixFileSystem(TransferWaits* waits = nullptr) : waits_(waits) {}

  Refusal open_for_reading(const std::string& path, Handle& handle) override;
  Refusal open_root(Handle& folder) override;
  Refusal enter_folder(Handle folder, const std::string& name, Handle& inner) override;
  Refusal look_at(Handle folder, const std::string& name, EntryFacts& facts) override;
  Refusal read_link(Handle folder, const std::string& name, std::string& leads_to) override;
  std::optional<std::string> name_behind(Handle folder, const std::string& name) override;
  Refusal open_for_writing(Handle folder, const std::string& name, Handle& handle) override;
  Refusal describe(Handle handle, EntryFacts& facts) override;
  ProcessFacts process() override;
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
  std::optional<std::string> working_directory() override;
  bool exists(const std::string& path) override;
  std::vector<std::string> list_directory(const std::string& path) override;

 private:
  template <typename Transfer>
  ssize_t transfer(Handle handle, short events, Transfer call);
  bool wait_until_ready(int fd, short events);
  // Acts on what arrived; true, so that an interrupted call is made again.
  bool check(int fd);

  TransferWaits* waits_;
  // Regular files open for a save: their writes never wait, and a signal
  // that comes meanwhile is acted on once the save is done (the file written
  // in place closed, the new file renamed and its folder written through),
  // so that no save stops halfway.
  enum class Saved { Opened, WrittenInPlace, NewFile };
  std::map<Handle, Saved> saved_files_;
};

// The kind of refusal that an errno value stands for. ENOENT is a missing
// file here; opening tells a missing directory apart by looking at it.
Refusal refusal_for_errno(int error);

}  // namespace mero::os

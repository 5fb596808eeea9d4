#pragma once
// PosixFileSystem: FileSystem on the POSIX calls of the host, the only place
// in the file layer that makes system calls.

#include <functional>

#include "files/file_system.h"

namespace mero::files {

class PosixFileSystem : public FileSystem {
 public:
  // Called after every read and when a signal interrupts a read or a write
  // that was waiting (on a pipe or a device); it may end the run by
  // throwing, else an interrupted call is made again. After every read,
  // because an endless device never waits and so is never interrupted.
  using InterruptCheck = std::function<void()>;

  explicit PosixFileSystem(InterruptCheck check = {}) : check_(std::move(check)) {}

  Refusal open_for_reading(const std::string& path, Handle& handle) override;
  Refusal open_for_writing(const std::string& path, Handle& handle) override;
  Refusal create_empty(const std::string& path) override;
  Refusal read(Handle handle, std::span<unsigned char> into, std::size_t& count) override;
  Refusal write(Handle handle, std::span<const unsigned char> bytes,
                std::size_t& written) override;
  Refusal cut(Handle handle) override;
  Refusal close(Handle handle) override;
  bool is_character_device(Handle handle) override;
  bool is_terminal(Handle handle) override;
  std::optional<std::string> working_directory() override;
  bool exists(const std::string& path) override;
  std::vector<std::string> list_directory(const std::string& path) override;

 private:
  // Runs the check; true, so that an interrupted call is made again.
  bool interrupted();

  InterruptCheck check_;
};

// The kind of refusal that an errno value stands for. ENOENT is a missing
// file here; opening tells a missing directory apart by looking at it.
Refusal refusal_for_errno(int error);

}  // namespace mero::files

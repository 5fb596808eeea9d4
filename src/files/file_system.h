#pragma once
// FileSystem: the host's file services that the file layer needs, on host
// paths, abstract so that the file layer runs in a test on an in-memory one.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mero::files {

// Why the host refused an operation, sorted into the kinds that lead to
// different failures. The file layer decides the failure from the kind and
// from what it was doing.
enum class Refusal {
  None,            // done
  PathMissing,     // a directory of the path does not exist
  FileMissing,     // the directory exists, the file does not
  AccessDenied,    // permissions, a read-only file, a directory
  Locked,          // a write-protected medium, a file in use or locked
  TooManyOpen,     // no free handle in the process or the system
  NoSpace,         // no room on the medium (a new entry or new bytes)
  QuotaExceeded,   // the user's disk quota is used up
  NoDevice,        // the unit behind the name does not answer
  NotReady,        // the drive holds no medium
  UnknownMedium,   // the drive cannot read the medium it holds
  DeviceError,     // input/output error of the device
  Other,
};

class FileSystem {
 public:
  using Handle = int;

  virtual ~FileSystem() = default;

  // Opens an existing file for reading only, or for writing only, leaving
  // its contents as they are. A directory is refused with AccessDenied, and
  // for writing a file without any write permission bit as well.
  virtual Refusal open_for_reading(const std::string& path, Handle& handle) = 0;
  virtual Refusal open_for_writing(const std::string& path, Handle& handle) = 0;
  // Creates an empty file with ordinary permissions and closes it again.
  virtual Refusal create_empty(const std::string& path) = 0;

  // One system call: up to `into.size()` bytes; `count` 0 at the end.
  virtual Refusal read(Handle handle, std::span<unsigned char> into, std::size_t& count) = 0;
  // One system call; `written` may be less than asked.
  virtual Refusal write(Handle handle, std::span<const unsigned char> bytes,
                        std::size_t& written) = 0;
  // Cuts the file to length zero.
  virtual Refusal cut(Handle handle) = 0;
  virtual Refusal close(Handle handle) = 0;

  // True when the handle is a character device (a terminal, a printer, ...).
  virtual bool is_character_device(Handle handle) = 0;
  // True when the handle is a terminal, which takes some bytes as commands.
  virtual bool is_terminal(Handle handle) = 0;

  // The process's working directory as an absolute host path.
  virtual std::optional<std::string> working_directory() = 0;
  // True when `path` names an entry (of any kind).
  virtual bool exists(const std::string& path) = 0;
  // The entry names of a directory; empty when it cannot be listed.
  virtual std::vector<std::string> list_directory(const std::string& path) = 0;
};

}  // namespace mero::files

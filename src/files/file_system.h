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
  NameTooLong,     // the host path is longer than the host takes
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

  // Saving. The file that a save to `path` writes: `path` itself, or where a
  // symbolic link there leads when that link may be followed.
  virtual Refusal resolve_save_target(const std::string& path, std::string& target) = 0;
  // True when a save puts a new file in place of the one under `handle`
  // rather than writing it in place: a regular file with a single link.
  virtual bool is_replaceable(Handle handle) = 0;
  // Makes a new, empty file open for writing in the folder of `target`, under
  // a name that no other entry has (given in `path`), with the permissions,
  // owner and group of the file under `like`, or a new file's (`like` -1).
  virtual Refusal create_replacement(const std::string& target, Handle like, Handle& handle,
                                     std::string& path) = 0;
  // Writes what the file holds through to the medium.
  virtual Refusal sync(Handle handle) = 0;
  // Puts the file `from` under the name `to`, in place of what was there, in
  // one step: a reader finds either the one or the other.
  virtual Refusal replace(const std::string& from, const std::string& to) = 0;
  // Writes the folder holding `path` through to the medium, so that a
  // replacement is there after a crash.
  virtual Refusal sync_folder(const std::string& path) = 0;
  virtual Refusal remove(const std::string& path) = 0;

  // One system call: up to `into.size()` bytes; `count` 0 at the end.
  virtual Refusal read(Handle handle, std::span<unsigned char> into, std::size_t& count) = 0;
  // One system call; `written` may be less than asked.
  virtual Refusal write(Handle handle, std::span<const unsigned char> bytes,
                        std::size_t& written) = 0;
  // Cuts the file to length zero (a file written in place).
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

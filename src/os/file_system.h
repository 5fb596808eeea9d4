#pragma once
// FileSystem: the host's file services that the file layer (files/) needs,
// on host paths, abstract so that the file layer runs in a test on an
// in-memory one.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/entry_facts.h"

namespace mero::os {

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

  // Opens an existing file for reading only, leaving its contents as they
  // are. A directory is refused with AccessDenied.
  virtual Refusal open_for_reading(const std::string& path, Handle& handle) = 0;

  // Saving works on folders held open (see find_save_place), so that no name
  // is looked up twice and a folder renamed meanwhile is still the one meant.
  // The root folder, open to look into.
  virtual Refusal open_root(Handle& folder) = 0;
  // The folder `name` of `folder` (".." its parent), open to look into; a
  // symbolic link there is not followed.
  virtual Refusal enter_folder(Handle folder, const std::string& name, Handle& inner) = 0;
  // The entry `name` of `folder` ("." the folder itself), a link there not
  // followed; FileMissing when there is none.
  virtual Refusal look_at(Handle folder, const std::string& name, EntryFacts& facts) = 0;
  // What the symbolic link `name` of `folder` holds.
  virtual Refusal read_link(Handle folder, const std::string& name, std::string& leads_to) = 0;
  // Where a link that leads to an object (EntryFacts::leads_to_object) leads
  // by name; nothing for an object that no name reaches (a pipe, a socket, a
  // file since removed), which is opened through the link.
  virtual std::optional<std::string> name_behind(Handle folder, const std::string& name) = 0;
  // Opens the existing entry `name` of `folder` for writing, leaving its
  // contents; a link there is not followed, unless it leads to an object.
  virtual Refusal open_for_writing(Handle folder, const std::string& name, Handle& handle) = 0;
  // What the entry open under `handle` is.
  virtual Refusal describe(Handle handle, EntryFacts& facts) = 0;
  // Who saves.
  virtual ProcessFacts process() = 0;
  // Makes a new, empty file in `folder`, open for writing and readable and
  // writable by the process user alone, under a name no other entry has
  // (given in `name`).
  virtual Refusal create_hidden(Handle folder, Handle& handle, std::string& name) = 0;
  // Gives the file its final owner, group (each only where it is not the
  // file's already) and permission bits.
  virtual Refusal give_attributes(Handle handle, mode_t mode, uid_t owner, gid_t group) = 0;
  // Reserves the room of `length` bytes from the start of the file, leaving
  // its length and bytes; a file system that cannot reserve room does nothing.
  virtual Refusal reserve(Handle handle, std::size_t length) = 0;
  // Writes what the file holds through to the medium.
  virtual Refusal sync(Handle handle) = 0;
  // Writes the folder through to the medium, so that a rename in it is there
  // after a crash.
  virtual Refusal sync_folder(Handle folder) = 0;
  // Puts the entry `from` of `folder` under the name `to`, in place of what
  // was there, in one step: a reader finds either the one or the other.
  virtual Refusal rename_in(Handle folder, const std::string& from, const std::string& to) = 0;
  virtual Refusal remove_in(Handle folder, const std::string& name) = 0;

  // One system call: up to `into.size()` bytes; `count` 0 at the end.
  virtual Refusal read(Handle handle, std::span<unsigned char> into, std::size_t& count) = 0;
  // One system call; `written` may be less than asked.
  virtual Refusal write(Handle handle, std::span<const unsigned char> bytes,
                        std::size_t& written) = 0;
  // Cuts the file to `length` bytes (a file written in place); only a
  // regular file has a length to cut.
  virtual Refusal cut(Handle handle, std::size_t length) = 0;
  // Gives back a handle of a file or a folder.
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

}  // namespace mero::os

#pragma once
// OpenFile: one host file opened in read or write mode, with the transfer
// buffer between the item and line logic and the host's file. A save writes
// a new file and puts it in place of the old one at close, where it can.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "text/wiped_string.h"

namespace mero::files {

enum class Mode { Read, Write };

// The size of the transfer buffer of a disk file; a device gets one byte.
inline constexpr std::size_t kBlockSize = 512;

class OpenFile {
 public:
  // Opens `path` (a host path, see host_path). Raises the failure of a
  // refused opening, and "Device unavailable" for a terminal; nothing stays
  // open then.
  OpenFile(FileSystem& file_system, const std::string& path, Mode mode);
  // Gives the handle back if close() did not, without writing anything, and
  // takes away an unfinished new file. A refusal then has nobody to hear it:
  // every file branch closes first.
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Write mode: the text's bytes unchanged, then CR LF.
  void write_line(std::string_view text);

  // Read mode: the next byte, or nothing at the end of the file or at the
  // end-of-file mark 0x1A (which a device passes as an ordinary byte).
  std::optional<unsigned char> next_byte();
  // Gives back the byte that next_byte just gave.
  void unread_byte();

  // Writes the waiting bytes of a disk file, then closes; a new file is
  // written through to the medium and put in place of the old one. Raises
  // like a refused write; a new file is then taken away, the old one kept.
  void close();
  // The same at the end of a run, which a failure must not interrupt: a
  // refused write or close is let pass, and an unfinished save is given up,
  // the old file kept as it was.
  void close_quietly() noexcept;

 private:
  FileSystem::Handle open_to_read(const std::string& path);
  FileSystem::Handle open_to_write(const std::string& path);
  FileSystem::Handle open_replacement(FileSystem::Handle old, const EntryFacts& old_facts,
                                      const ProcessFacts& process);
  void put_byte(unsigned char byte);
  void flush_buffer();
  void put_in_place();
  // Closes the handle and takes away the new file, if any; raises nothing.
  void abandon() noexcept;
  void close_folder() noexcept;

  FileSystem& file_system_;
  Mode mode_;
  FileSystem::Handle handle_ = -1;
  bool holds_handle_ = false;
  bool is_device_ = false;
  // The bytes of a text pass through it, so it is wiped when given back.
  std::vector<unsigned char, WipingAllocator<unsigned char>> buffer_;
  std::size_t capacity_ = kBlockSize;  // the part of buffer_ in use
  std::size_t filled_ = 0;    // read mode: valid bytes in the buffer
  std::size_t position_ = 0;  // read: next byte to take; write: bytes waiting
  bool has_more_ = true;      // read mode: false from the end of the file on
  // Write mode, a regular file written in place: its old bytes are written
  // over from the start, in room reserved first, and its old tail is cut at
  // the close.
  bool in_place_ = false;
  bool reserved_ = false;
  std::size_t written_ = 0;  // bytes written so far
  // The folder of the file saved, held open while a new file waits in it.
  FileSystem::Handle folder_ = -1;
  // A save by replacement: the new file's name, the name it goes under at
  // close, and what it is given then.
  std::optional<std::string> replacement_;
  std::string target_;
  mode_t final_mode_ = 0;
  uid_t final_owner_ = static_cast<uid_t>(-1);
  gid_t final_group_ = static_cast<gid_t>(-1);
};

}  // namespace mero::files

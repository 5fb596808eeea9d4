#pragma once
// FileLayer: the files of a run by file number (the program only ever uses
// 1, and at most one is open), with the operations the file branches use.

#include <optional>

#include "files/file_system.h"
#include "files/open_file.h"
#include "text/text.h"

namespace mero::files {

class FileLayer {
 public:
  explicit FileLayer(FileSystem& file_system) : file_system_(file_system) {}

  void open_file(const Text& name, int number, Mode mode);
  void write_line(int number, const Text& text);
  bool at_end_of_file(int number);
  Text read_item(int number);
  // Nothing happens when no file is open under the number.
  void close_file(int number);
  // At every end of the run: each file still open is closed, its waiting
  // bytes written first; nothing is raised.
  void close_all() noexcept;

  bool is_open(int number) const { return file_ && file_->number() == number; }

 private:
  OpenFile& file(int number);

  FileSystem& file_system_;
  std::optional<OpenFile> file_;
};

}  // namespace mero::files

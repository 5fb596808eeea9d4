#pragma once
// TextFiles: the dialogue's file branches on a FileSystem. Each branch asks
// for a name, opens it, reads or writes, and closes; at most one file is open.

#include <optional>

#include "dialogue/file_branches.h"
#include "files/file_system.h"
#include "files/open_file.h"

namespace mero::files {

class TextFiles : public FileBranches {
 public:
  explicit TextFiles(FileSystem& file_system) : file_system_(file_system) {}

  // The items of the file joined by ", ".
  Text read_source_file(Console& console) override;
  // The first item of the file.
  Text read_encoded_file(Console& console) override;
  // The result and CR LF, then a cleared screen.
  void save_result_file(Console& console, const Text& result) override;
  // A file still open (after a failure in a branch) is closed, its waiting
  // bytes written first; nothing is raised, the run reports its own end.
  void close_all() noexcept override;

 private:
  // Asks for the file name and opens it.
  OpenFile& open(Console& console, Mode mode);
  // Writes what waits, then closes; raises like a refused write.
  void close();

  FileSystem& file_system_;
  std::optional<OpenFile> file_;
};

}  // namespace mero::files

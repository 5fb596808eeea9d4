#pragma once
// FileBranches: the dialogue's file steps, behind an interface so that the
// dialogue runs in a test without a file system.

#include "dialogue/console.h"
#include "text/text.h"

namespace mero {

class FileBranches {
 public:
  virtual ~FileBranches() = default;

  // Encode path: asks for a file name and gives its items joined by ", ".
  virtual Text read_source_file(Console& console) = 0;
  // Decode path: asks for a file name and gives the file's first item.
  virtual Text read_encoded_file(Console& console) = 0;
  // Asks for a file name, writes the result as one line, clears the screen.
  // The run ends right after it.
  virtual void save_result_file(Console& console, const Text& result) = 0;
  // Closes every file still open, writing its waiting bytes first. The run
  // is ending with its own report then, so a file that refuses is let go.
  virtual void close_all() noexcept = 0;
};

}  // namespace mero

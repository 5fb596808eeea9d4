#pragma once
// TextFiles: the dialogue's file branches on a FileSystem.

#include "dialogue/file_branches.h"
#include "files/file_layer.h"
#include "files/file_system.h"

namespace mero::files {

class TextFiles : public FileBranches {
 public:
  explicit TextFiles(FileSystem& file_system) : files_(file_system) {}

  Text read_source_file(Console& console) override;
  Text read_encoded_file(Console& console) override;
  void save_result_file(Console& console, const Text& result) override;
  void close_all() override;

 private:
  FileLayer files_;
};

}  // namespace mero::files

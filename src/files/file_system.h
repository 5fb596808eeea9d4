#pragma once
// FileSystem: the host's file services the file layer needs (to be filled in).

namespace mero::files {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
};

}  // namespace mero::files

#pragma once
// HostNames: how drive-letter paths reach the host's files. C: is the root,
// its current directory the working directory; no other drive exists. Path
// components are matched to directory entries without regard to case.

#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "files/path.h"

namespace mero::files {

class HostNames : public Drives {
 public:
  explicit HostNames(FileSystem& file_system) : file_system_(file_system) {}

  char current_drive() override { return 'C'; }
  std::optional<std::string> current_directory(char drive) override;

  // The host path of a path from build_path; nothing for a drive that does
  // not exist. Each component is the entry of its directory that is equal
  // to it, else the first one in byte order that differs only in case, else
  // the component in lower case (so new files are made in lower case).
  std::optional<std::string> host_path(std::string_view path);

 private:
  std::string host_component(const std::string& directory, std::string_view component);

  FileSystem& file_system_;
};

}  // namespace mero::files

#pragma once
// PosixFileSystem: FileSystem on the POSIX calls of the host.

#include "files/file_system.h"

namespace mero::files {

class PosixFileSystem : public FileSystem {};

}  // namespace mero::files

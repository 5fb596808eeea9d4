#pragma once
// failure_for: the failure that a host refusal raises, which depends on what
// the file layer was doing when it came.

#include "files/file_system.h"

namespace mero::files {

enum class Operation {
  OpenToRead,
  OpenToWrite,  // also the second opening after a new file was made
  Create,
  Read,
  Write,  // also closing a file
};

// The failure number for `refusal` met during `operation`; on a character
// device every refused transfer is "Device I/O error".
int failure_for(Operation operation, Refusal refusal, bool is_device = false);

}  // namespace mero::files

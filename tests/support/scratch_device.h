#pragma once
// scratch_null_device: a device node of the null device made in a test's own
// folder, for the tests that open a device on the save path: a fault that
// took it for a file would replace this node, never the machine's /dev/null.

#include <string>

#include "support/run_program.h"

namespace mero {

// The node's path in `directory`; empty, with `why` said, where none can be
// made (it takes root) or opened (a folder on a file system without devices).
std::string scratch_null_device(const TempDir& directory, std::string& why);

}  // namespace mero

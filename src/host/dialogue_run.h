#pragma once
// The dialogue's whole run on a host that has started: the console on the
// host's display and keyboard, the run to its end, the terminal given back.

#include "host/host.h"
#include "os/file_system.h"

namespace mero::host {

// Gives the status to exit with, every end line written.
int run_dialogue_on(Host& host, os::FileSystem& file_system);

}  // namespace mero::host

#pragma once
// The host's file services under the file layer's own names: the interface
// and its vocabulary live in os/file_system.h, with the system calls.

#include "os/file_system.h"

namespace mero::files {

using os::EntryFacts;
using os::EntryKind;
using os::FileSystem;
using os::ProcessFacts;
using os::Refusal;

}  // namespace mero::files

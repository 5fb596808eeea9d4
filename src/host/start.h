#pragma once
// The start of a run on the host: the standard descriptors made safe, the
// secrets kept private, and standard input and output taken, or the reason
// the run cannot start.

#include <memory>

#include "host/host.h"

namespace mero::host {

// Opens any of descriptors 0, 1 and 2 that is closed on /dev/null, so that
// no descriptor the run opens later takes its place (a closed standard input
// then reads as the end of the input). The first thing a run does. Throws
// StartRefused when /dev/null cannot be opened.
void open_missing_standard_descriptors();

// Standard input and output taken for the run, or nothing when it cannot
// start; then the reason is on standard error.
std::unique_ptr<Host> start_host();

}  // namespace mero::host

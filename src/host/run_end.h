#pragma once
// run_to_end: runs the dialogue and tells how it ended, whatever it threw,
// so that every run goes through the one end sequence (end_run).

#include <functional>

#include "dialogue/ending.h"

namespace mero::host {

// Runs `dialogue`. A raised failure, a break and a terminating signal give
// their ends; running out of memory is the failure "Out of string space",
// and any other exception, a fault of the program itself, "Internal error":
// still reported, so that the end restores the terminal and the exit status
// tells the truth.
RunEnd run_to_end(const std::function<void()>& dialogue);

}  // namespace mero::host

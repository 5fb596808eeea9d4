#pragma once
// run_dialogue: the whole run from the first screen clear to the end: the
// mode question, text, passphrase, passkey, one transform, the result.

#include "dialogue/console.h"
#include "dialogue/file_branches.h"

namespace mero {

// Returns when the run has ended normally (after the key wait or a save).
// Failures, breaks, terminating signals and a refused output leave it as
// exceptions (failure/failure.h).
void run_dialogue(Console& console, FileBranches& files);

}  // namespace mero

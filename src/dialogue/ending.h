#pragma once
// The one end sequence of a run, whatever ended it: the report or "*Break*",
// open files closed, the key wait at the console, and the exit status.

#include "dialogue/clock.h"
#include "dialogue/console.h"
#include "dialogue/file_branches.h"
#include "failure/failure.h"

namespace mero {

// How the run ended.
struct RunEnd {
  enum class Kind { Normal, Failed, Broken, Signalled, OutputFailed };
  Kind kind = Kind::Normal;
  Failure failure{0, {}};  // Failed
  int signal = 0;          // Signalled
  int error = 0;           // OutputFailed: the errno value of the refused write
};

// Writes the report or "*Break*", closes the files, waits for a key when
// `interactive` and the run did not end normally (after a short pause on
// `clock`), and shows the last screen. Returns the exit status of how the
// run ended (failure/exit_status.h): a signal during the end counts. An
// output that refuses a write on the way ends that step.
int end_run(const RunEnd& end, Console& console, FileBranches& files, bool interactive,
            Clock& clock);

}  // namespace mero

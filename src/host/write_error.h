#pragma once
// How a run ends when standard output refuses a write, for the transcript
// and the filter alike: "mero: write error: REASON" on standard error and
// status 1; or, when the reader has gone (EPIPE), quietly with the status
// that SIGPIPE would have given.

#include "failure/exit_status.h"

namespace mero::host {

inline constexpr int kWriteErrorStatus = exit_status(Ending::Failed);
inline constexpr int kReaderGoneStatus = exit_status(Ending::ReaderGone);

// Says what `error` (an errno) calls for, and gives the status to end with.
int report_write_error(int error);

}  // namespace mero::host

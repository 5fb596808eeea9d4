#pragma once
// The lines on standard error that tell a script how a dialogue run without
// a terminal on standard output ended.

#include "dialogue/ending.h"

namespace mero::host {

// After end_run gave `status`, with the terminal given back: a transcript
// that standard output refused ends as report_write_error says; else, when
// standard output is no terminal, a failure or a break also writes "mero:
// MESSAGE", so that the reason is seen apart from the transcript. Gives the
// exit status.
int tell_standard_error(const RunEnd& end, int status, bool output_is_terminal,
                        int output_refusal);

}  // namespace mero::host

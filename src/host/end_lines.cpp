/*
 * Settles what a finished run still writes to standard error and which exit status it leaves with.
 */
#include "host/end_lines.h"

#include "failure/report.h"
#include "host/error_line.h"
#include "host/write_error.h"

namespace mero::host {

int tell_standard_error(const RunEnd& end, int status, bool output_is_terminal,
                        int output_refusal) {
  if (output_refusal != 0) return report_write_error(output_refusal);
  if (output_is_terminal) return status;
  // Ends of any other kind add no line here and keep the status given.
  if (end.kind == RunEnd::Kind::Failed) write_error_line(failure_message(end.failure.number));
  if (end.kind == RunEnd::Kind::Broken) write_error_line(kBreakText);
  return status;
}

}  // namespace mero::host

/*
 * Turns a failed write's errno into an exit status, printing the reason first unless it is EPIPE.
 */
#include "host/write_error.h"

#include <cerrno>

#include "host/error_line.h"

namespace mero::host {

int report_write_error(int error) {
  if (error == EPIPE) return kReaderGoneStatus;
  write_error_line(system_message("write error", error));
  return kWriteErrorStatus;
}

}  // namespace mero::host

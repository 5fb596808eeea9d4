#pragma once
// run_filter: mero -e and mero -d. The secrets first, from where the command
// line says (refused ones end the run), then every input in turn through
// the line filter to standard output. Gives the exit status.

#include "cli/command_line.h"
#include "failure/exit_status.h"

namespace mero::filter {

// Exit status for a secret that cannot be had or is refused.
inline constexpr int kSecretStatus = exit_status(Ending::Refused);

int run_filter(const cli::FilterRequest& request);

}  // namespace mero::filter

#include "host/fatal_signals.h"

#include "host/signal_table.h"
#include "os/os.h"
#include "os/unfinished_save.h"

namespace mero::host {

FatalSignals::FatalSignals(int terminal_output)
    // A save under way leaves no half-written new file behind.
    : catch_(os::system().catch_fatal(signals_with(OnSignal::Die), terminal_output,
                                      os::undo_unfinished_save)) {}

}  // namespace mero::host

#include "host/fatal_signals.h"

#include "host/signal_table.h"
#include "os/os.h"

namespace mero::host {

FatalSignals::FatalSignals(int terminal_output)
    : catch_(os::system().catch_fatal(signals_with(OnSignal::Die), terminal_output)) {}

}  // namespace mero::host

/*
 * Turns the signal table into the plan from which the run's signal pipe is made.
 */
#include "host/signals.h"

#include <csignal>

#include "host/signal_table.h"
#include "os/os.h"

namespace mero::host {
namespace {

std::vector<os::SignalCatch> plan() {
  std::vector<os::SignalCatch> rows;
  for (int signo = 1; signo <= SIGRTMAX; ++signo) {
    const OnSignal action = on_signal(signo);
    // Without a row the pipe is not asked to handle the signal; Die signals belong to the fatal
    // catch.
    if (action == OnSignal::Default || action == OnSignal::Die) continue;
    // For example, SIGPIPE gives Ignore, SIGTERM RecordEnding and SIGWINCH Record.
    const os::Catch how = action == OnSignal::Ignore ? os::Catch::Ignore
                          : ends_the_run(signo)      ? os::Catch::RecordEnding
                                                     : os::Catch::Record;
    rows.push_back({signo, how});
  }
  return rows;
}

}  // namespace

Signals::Signals() : pipe_(os::system().signal_pipe(plan())) {}

}  // namespace mero::host

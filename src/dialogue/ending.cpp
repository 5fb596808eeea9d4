#include "dialogue/ending.h"

#include <chrono>
#include <new>
#include <string_view>

#include "failure/exit_status.h"
#include "failure/report.h"

namespace mero {
namespace {

constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
// Long enough to catch keys still being typed when the run failed, so that
// they are thrown away and do not answer the wait; short enough not to be felt.
constexpr std::chrono::milliseconds kPauseBeforeWait{100};

// Where the end stands: whether a report or "*Break*" is on the output, and
// the status the process will exit with.
struct Outcome {
  bool reported = false;
  bool signalled = false;
  int status = 0;
};

Outcome outcome_of(const RunEnd& end) {
  switch (end.kind) {
    case RunEnd::Kind::Normal:
      return {};
    case RunEnd::Kind::Failed:
      return {true, false, exit_status(Ending::Failed)};
    case RunEnd::Kind::Broken:
      return {true, false, exit_status(Ending::Broken)};
    case RunEnd::Kind::Signalled:
      return {false, true, exit_status(Ending::Signalled, end.signal)};
    case RunEnd::Kind::OutputFailed:
      return {false, false, exit_status(Ending::Failed)};
  }
  return {};
}

// The raise has already abandoned the work in progress; what is left is
// the report line on standard output.
void report_failure(Console& console, const Failure& failure) {
  console.write_output(failure_report(failure));
}

// The line editor has put the cursor behind the typed text and dropped the
// waiting keys; "*Break*" goes right there, with no line end before it.
// Without a key wait to follow, the output still ends with a line end.
void report_break(Console& console, bool interactive) {
  console.write_output(kBreakText);
  if (!interactive) console.print_line("");
}

void announce(const RunEnd& end, Console& console, bool interactive) {
  if (end.kind == RunEnd::Kind::Failed) report_failure(console, end.failure);
  if (end.kind == RunEnd::Kind::Broken) report_break(console, interactive);
}

// The key wait after a report or a break. Keys typed before it began do not
// answer it; any key does, the end of the input and Ctrl-Break included.
void pause_for_key(Console& console, Clock& clock) {
  console.write_output(kLineEnd);
  console.write_output(kHitAnyKey);
  console.flush();
  clock.sleep_for(kPauseBeforeWait);
  console.discard_keys();
  (void)console.wait_for_key(Console::BreakKey::Counts);
  console.write_output(kLineEnd);
}

// Runs one step of the end. A signal ends the run with its status; any other
// trouble in a step is not reported (there is no one left to report it to)
// and the next step still runs.
template <typename Step>
void guarded(Outcome& outcome, Step step) {
  try {
    step();
  } catch (const Terminated& terminated) {
    outcome.signalled = true;
    outcome.status = exit_status(Ending::Signalled, terminated.signal);
  } catch (const Failure&) {
  } catch (const OutputFailed&) {
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

int end_run(const RunEnd& end, Console& console, FileBranches& files, bool interactive,
            Clock& clock) {
  Outcome outcome = outcome_of(end);
  guarded(outcome, [&] { announce(end, console, interactive); });
  files.close_all();
  if (interactive && outcome.reported && !outcome.signalled) {
    guarded(outcome, [&] { pause_for_key(console, clock); });
  }
  guarded(outcome, [&] { console.flush(); });
  return outcome.status;
}

}  // namespace mero

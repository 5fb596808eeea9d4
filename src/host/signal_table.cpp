/*
 * Decides what each signal does from one constant table and acts on signals already recorded.
 * signals_with and ends_the_run ask on_signal instead of reading the table, so they cannot
 * disagree with it. respond_to turns one signal into a key, an exception or a call on the
 * responses, and respond_to_each runs it over a batch.
 */
#include "host/signal_table.h"

#include <array>
#include <csignal>

#include "failure/failure.h"

namespace mero::host {
namespace {

struct Row {
  int signo;
  OnSignal action;
};

// Every signal with a name, as the kernel numbers them. Every one whose
// default action ends the process is handled (but SIGKILL, which cannot be),
// so that no signal leaves the terminal raw behind it.
constexpr std::array kTable = {
    Row{SIGHUP, OnSignal::Terminate},   Row{SIGINT, OnSignal::Break},
    Row{SIGQUIT, OnSignal::Terminate},  Row{SIGILL, OnSignal::Die},
    Row{SIGTRAP, OnSignal::Die},        Row{SIGABRT, OnSignal::Die},
    Row{SIGBUS, OnSignal::Die},         Row{SIGFPE, OnSignal::Die},
    Row{SIGKILL, OnSignal::Default},    Row{SIGUSR1, OnSignal::Terminate},
    Row{SIGSEGV, OnSignal::Die},        Row{SIGUSR2, OnSignal::Terminate},
    Row{SIGPIPE, OnSignal::Ignore},     Row{SIGALRM, OnSignal::Terminate},
    Row{SIGTERM, OnSignal::Terminate},
#ifdef SIGSTKFLT
    Row{SIGSTKFLT, OnSignal::Terminate},
#endif
    Row{SIGCHLD, OnSignal::Default},    Row{SIGCONT, OnSignal::Resume},
    Row{SIGSTOP, OnSignal::Default},    Row{SIGTSTP, OnSignal::Stop},
    Row{SIGTTIN, OnSignal::Default},    Row{SIGTTOU, OnSignal::Default},
    Row{SIGURG, OnSignal::Default},     Row{SIGXCPU, OnSignal::Terminate},
    Row{SIGXFSZ, OnSignal::Ignore},     Row{SIGVTALRM, OnSignal::Terminate},
    Row{SIGPROF, OnSignal::Terminate},  Row{SIGWINCH, OnSignal::Resize},
    Row{SIGIO, OnSignal::Terminate},
#ifdef SIGPWR
    Row{SIGPWR, OnSignal::Terminate},
#endif
    Row{SIGSYS, OnSignal::Die},
};

}  // namespace

OnSignal on_signal(int signo) {
  for (const Row& row : kTable) {
    if (row.signo == signo) return row.action;
  }
  // The C library may give SIGRTMIN and SIGRTMAX only at run time, so this range is tested here
  // and not listed in the constant table.
  if (signo >= SIGRTMIN && signo <= SIGRTMAX) return OnSignal::Terminate;
  return OnSignal::Default;
}

std::vector<int> signals_with(OnSignal action) {
  std::vector<int> signals;
  // Signal numbers start at 1. Going through the numbers, not the rows, gives number order and
  // takes in the real-time signals, while a number without a row counts as Default.
  for (int signo = 1; signo <= SIGRTMAX; ++signo) {
    if (on_signal(signo) == action) signals.push_back(signo);
  }
  return signals;
}

bool ends_the_run(int signo) {
  const OnSignal action = on_signal(signo);
  return action == OnSignal::Break || action == OnSignal::Terminate;
}

std::optional<Key> respond_to(int signo, SignalResponses& responses) {
  switch (on_signal(signo)) {
    case OnSignal::Break:
      return Key::ctrl_break();
    case OnSignal::Terminate:
      // The exception also leaves respond_to_each: with SIGINT, SIGTERM, SIGWINCH recorded, the
      // break's key is dropped and the resize is not acted on.
      throw Terminated{signo};
    case OnSignal::Stop:
      responses.stop();
      break;
    case OnSignal::Resume:
      responses.resume();
      break;
    case OnSignal::Resize:
      responses.resize();
      break;
    case OnSignal::Default:
    case OnSignal::Ignore:
    case OnSignal::Die:
      break;
  }
  return std::nullopt;
}

std::optional<Key> respond_to_each(const std::vector<int>& signals, SignalResponses& responses) {
  std::optional<Key> key;
  for (const int signo : signals) {
    // A signal without a key keeps the earlier one: SIGINT then SIGWINCH resizes and still returns
    // Ctrl-Break.
    if (auto given = respond_to(signo, responses)) key = given;
  }
  return key;
}

}  // namespace mero::host

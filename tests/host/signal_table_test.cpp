// The signal table at work: every signal whose default action would end the
// process gets a handling, each terminating one is recorded and ends the run
// with its own status, the deadly ones give the terminal back and kill.

#include "host/signal_table.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "failure/exit_status.h"
#include "failure/failure.h"
#include "host/fatal_signals.h"
#include "host/signals.h"
#include "support/pty.h"
#include "terminal/raw_mode.h"

namespace mero::host {
namespace {

std::string name_of(int signo) { return std::to_string(signo) + " (" + strsignal(signo) + ")"; }

void (*handler_of(int signo))(int) {
  struct sigaction action = {};
  sigaction(signo, nullptr, &action);
  return action.sa_handler;
}

// What the kernel does by default with each signal, apart from the table:
// these end nothing (or only stop), every other one ends the process.
bool default_ends_the_process(int signo) {
  switch (signo) {
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGCONT:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
      return false;
    default:
      return true;
  }
}

// No signal that would end the process is left to its default action (but
// SIGKILL, which no process can catch), so none leaves the terminal raw.
TEST(SignalTable, EverySignalThatWouldEndTheRunIsHandled) {
  Signals signals;
  signals.install();
  FatalSignals fatal(-1);
  for (int signo = 1; signo <= SIGRTMAX; ++signo) {
    if (signo == SIGKILL || (signo > SIGSYS && signo < SIGRTMIN)) continue;  // the C library's own
    if (!default_ends_the_process(signo)) continue;
    EXPECT_NE(handler_of(signo), SIG_DFL) << name_of(signo) << " is left to end the process";
  }
}

// The signals that end the run as SIGTERM does: recorded, they wake the
// waits for output room, end the run with 128 + N.
TEST(SignalTable, TerminatingSignalsAreRecordedAndEndTheRunWithTheirStatus) {
  struct NoResponses final : SignalResponses {
    void stop() override { ADD_FAILURE() << "stopped"; }
    void resume() override { ADD_FAILURE() << "resumed"; }
    void resize() override { ADD_FAILURE() << "resized"; }
  } responses;
  const struct {
    int signo;
    int status;
  } cases[] = {
      {SIGTERM, 143},   {SIGHUP, 129},    {SIGQUIT, 131},   {SIGUSR1, 138},
      {SIGUSR2, 140},   {SIGALRM, 142},   {SIGVTALRM, 154}, {SIGPROF, 155},
      {SIGIO, 157},     {SIGPWR, 158},    {SIGXCPU, 152},   {SIGSTKFLT, 144},
      {SIGRTMIN, 128 + SIGRTMIN}, {SIGRTMIN + 3, 128 + SIGRTMIN + 3}, {SIGRTMAX, 128 + SIGRTMAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(name_of(c.signo));
    Signals signals;
    signals.install();
    // Checked first: a signal left to its default would end this test.
    ASSERT_NE(handler_of(c.signo), SIG_DFL) << "not handled";
    ASSERT_NE(handler_of(c.signo), SIG_IGN) << "ignored";
    raise(c.signo);
    const std::vector<int> taken = signals.take();
    ASSERT_EQ(taken, std::vector<int>{c.signo});
    pollfd ending{signals.ending_fd(), POLLIN, 0};
    EXPECT_EQ(poll(&ending, 1, 0), 1) << "the waits for output room are not woken";
    try {
      (void)respond_to(taken.front(), responses);
      ADD_FAILURE() << "the run goes on";
    } catch (const Terminated& terminated) {
      EXPECT_EQ(exit_status(Ending::Signalled, terminated.signal), c.status);
    }
  }
}

// The signals that do not end the run: each does what it stands for.
TEST(SignalTable, OtherSignalsActOnTheRun) {
  struct Recorder final : SignalResponses {
    void stop() override { done += "stop "; }
    void resume() override { done += "resume "; }
    void resize() override { done += "resize "; }
    std::string done;
  };
  const struct {
    int signo;
    bool breaks;
    const char* done;
  } cases[] = {
      {SIGINT, true, ""},         {SIGTSTP, false, "stop "}, {SIGCONT, false, "resume "},
      {SIGWINCH, false, "resize "}, {SIGCHLD, false, ""},    {SIGURG, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(name_of(c.signo));
    Recorder recorder;
    const auto key = respond_to(c.signo, recorder);
    EXPECT_EQ(key == Key::ctrl_break(), c.breaks);
    EXPECT_EQ(recorder.done, c.done);
  }
  // A closed output and a file-size limit are failures, not deaths.
  Signals signals;
  signals.install();
  EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);
  EXPECT_EQ(handler_of(SIGXFSZ), SIG_IGN);
}

// In a child on a terminal in raw mode: the deadly signal puts the modes
// found back and sends the end bytes before the child dies by that signal.
TEST(SignalTable, DeadlySignalsGiveTheTerminalBackAndKill) {
  for (const int signo : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    SCOPED_TRACE(name_of(signo));
    Pty pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FatalSignals fatal(pty.slave());
      terminal::RawMode raw(pty.slave());
      if (!raw.enter()) _exit(2);
      fatal.keep_modes(pty.slave(), *raw.saved());
      fatal.set_end_bytes("<end>");
      raise(signo);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signo);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal stays raw";
    EXPECT_EQ(after.c_iflag, before.c_iflag) << "the terminal stays raw";
    char sent[16] = {};
    EXPECT_EQ(read(pty.master(), sent, sizeof sent), 5);
    EXPECT_STREQ(sent, "<end>");
  }
}

}  // namespace
}  // namespace mero::host

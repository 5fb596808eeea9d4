/*
 * Raises real signals and reads the process's handlers back to check that Signals records what it
 * catches, restores what it found and leaves an ignored SIGHUP ignored.
 */
#include "terminal/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace mero::terminal {
namespace {

void (*handler_of(int signo))(int) {
  struct sigaction action = {};
  // With a null new action this only queries, so looking changes nothing.
  sigaction(signo, nullptr, &action);
  return action.sa_handler;
}

TEST(Signals, HandledSignalsAreRecordedInOrder) {
  Signals signals;
  signals.install();
  // raise returns only after the handler has run, so take needs no wait.
  raise(SIGWINCH);
  raise(SIGINT);
  raise(SIGTERM);
  EXPECT_EQ(signals.take(), (std::vector<int>{SIGWINCH, SIGINT, SIGTERM}));
  EXPECT_TRUE(signals.take().empty());
}

TEST(Signals, RestorePutsBackTheHandlersFound) {
  const auto found_int = handler_of(SIGINT);
  const auto found_pipe = handler_of(SIGPIPE);
  {
    Signals signals;
    signals.install();
    EXPECT_NE(handler_of(SIGINT), found_int);
    EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);
    signals.restore();
    EXPECT_EQ(handler_of(SIGINT), found_int);
    EXPECT_EQ(handler_of(SIGPIPE), found_pipe);
    // Installed again so that the destructor has handlers to put back.
    signals.install();
  }
  EXPECT_EQ(handler_of(SIGINT), found_int);  // the destructor restores too
}

TEST(Signals, ASignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction found = {};
  // Dispositions are process-wide, so the one found is kept and set again at the end.
  sigaction(SIGHUP, &ignore, &found);
  {
    Signals signals;
    signals.install();
    EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
    raise(SIGHUP);
    EXPECT_TRUE(signals.take().empty());
  }
  sigaction(SIGHUP, &found, nullptr);
}

}  // namespace
}  // namespace mero::terminal

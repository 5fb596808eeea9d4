#include "host/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

namespace mero::host {
namespace {

void (*handler_of(int signo))(int) {
  struct sigaction action = {};
  sigaction(signo, nullptr, &action);
  return action.sa_handler;
}

TEST(Signals, HandledSignalsAreRecordedInOrder) {
  Signals signals;
  signals.install();
  raise(SIGWINCH);
  raise(SIGINT);
  raise(SIGTERM);
  EXPECT_EQ(signals.take(), (std::vector<int>{SIGWINCH, SIGINT, SIGTERM}));
  EXPECT_TRUE(signals.take().empty());
}

TEST(Signals, RestorePutsBackTheHandlersFound) {
  const auto found_int = handler_of(SIGINT);
  const auto found_pipe = handler_of(SIGPIPE);
  const auto found_xfsz = handler_of(SIGXFSZ);
  {
    Signals signals;
    signals.install();
    EXPECT_NE(handler_of(SIGINT), found_int);
    EXPECT_EQ(handler_of(SIGPIPE), SIG_IGN);
    EXPECT_EQ(handler_of(SIGXFSZ), SIG_IGN);
    signals.restore();
    EXPECT_EQ(handler_of(SIGINT), found_int);
    EXPECT_EQ(handler_of(SIGPIPE), found_pipe);
    EXPECT_EQ(handler_of(SIGXFSZ), found_xfsz);
    signals.install();
  }
  EXPECT_EQ(handler_of(SIGINT), found_int);  // the destructor restores too
}

bool readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) == 1;
}

// The ending descriptor wakes a wait for output room only for a signal that
// ends the run (SIGINT breaks it), and once woken stays so: the end's own
// output never waits.
TEST(Signals, EndingDescriptorStaysReadableOnceARunEnds) {
  for (const int ending : {SIGHUP, SIGINT}) {
    Signals signals;
    signals.install();
    raise(SIGWINCH);
    raise(SIGCONT);
    EXPECT_FALSE(readable(signals.ending_fd()));
    raise(ending);
    EXPECT_TRUE(readable(signals.ending_fd()));
    EXPECT_EQ(signals.take(), (std::vector<int>{SIGWINCH, SIGCONT, ending}));
    EXPECT_TRUE(readable(signals.ending_fd()));
    EXPECT_FALSE(readable(signals.fd()));
  }
}

TEST(Signals, ASignalIgnoredAtStartStaysIgnored) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction found = {};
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

// In a child, so that the test itself is not stopped: stop() stops the
// process, the SIGCONT that continues it is not news, and afterwards SIGTSTP
// is recorded again.
TEST(Signals, StopStopsTheProcessUntilContinued) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a group of its own, with its parent outside: not orphaned
    Signals signals;
    signals.install();
    signals.stop();
    const bool continue_unrecorded = signals.take().empty();
    raise(SIGTSTP);
    const bool handler_back = signals.take() == std::vector<int>{SIGTSTP};
    _exit(continue_unrecorded && handler_back ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace mero::host

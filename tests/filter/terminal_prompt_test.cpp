// The filter's prompt on a terminal, in a child process: every signal of the
// signal table at the prompt gives the terminal back (its modes, the cursor
// on a line below the answer) and ends as the table says; after a stop and
// a continue the question and the answer are drawn again.

#include "filter/terminal_prompt.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "failure/exit_status.h"
#include "failure/failure.h"
#include "support/pty.h"
#include "support/run_program.h"
#include "support/wait_until.h"

namespace mero::filter {
namespace {

constexpr const char* kQuestion = "Enter the passkey.";

// What the terminal shows: read from its master side as it comes.
class Screen {
 public:
  explicit Screen(const Pty& pty) : pty_(pty) {}
  // Reads until the output from `from` on holds `bytes`; false after the limit.
  bool wait_for(std::string_view bytes, std::size_t from = 0) {
    return wait_until([&] {
      read();
      return output_.find(bytes, from) != std::string::npos;
    });
  }
  void read() {
    pollfd ready{pty_.master(), POLLIN, 0};
    char bytes[512];
    while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = ::read(pty_.master(), bytes, sizeof bytes);
      if (got <= 0) return;
      output_.append(bytes, static_cast<std::size_t>(got));
    }
  }
  const std::string& output() const { return output_; }

 private:
  const Pty& pty_;
  std::string output_;
};

// How `pid` ended, or stopped; kills it after the limit.
ExitStatus wait_for(pid_t pid, int options = 0) {
  int status = 0;
  if (!wait_until([&] { return waitpid(pid, &status, WNOHANG | options) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the prompt neither ended nor stopped";
  }
  if (WIFSTOPPED(status)) return ExitStatus{-1, WSTOPSIG(status), false};
  return ExitStatus::from_wait_status(status);
}

// The prompt asking on a fresh terminal in a child of its own process group
// (stoppable: its parent is in another group of the session), which ends as
// the filter does: 0 for the answer "ab", else the status of a break or a
// signal. A child that a failed assertion leaves behind is killed.
class PromptInChild {
 public:
  PromptInChild() {
    tcgetattr(pty.slave(), &before_);
    pid = fork();
    if (pid == 0) ask();
  }
  ~PromptInChild() {
    if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
  }
  PromptInChild(const PromptInChild&) = delete;
  PromptInChild& operator=(const PromptInChild&) = delete;

  termios modes_now() const {
    termios now{};
    tcgetattr(pty.slave(), &now);
    return now;
  }
  bool modes_as_found() const { return same_terminal_modes(before_, modes_now()); }

  Pty pty;
  Screen screen{pty};
  pid_t pid = -1;

 private:
  [[noreturn]] void ask() {
    setpgid(0, 0);
    int status = exit_status(Ending::Failed);
    try {
      const auto prompt = TerminalPrompt::on(dup(pty.slave()));
      if (prompt && prompt->ask(kQuestion) == "ab") status = exit_status(Ending::Normal);
    } catch (const Terminated& terminated) {
      status = exit_status(Ending::Signalled, terminated.signal);
    } catch (const Break&) {
      status = exit_status(Ending::Broken);
    } catch (...) {
    }
    _exit(status);
  }

  termios before_{};
};

TEST(TerminalPrompt, EverySignalGivesTheTerminalBackAndEndsAsTheTableSays) {
  // Where the answer ends the cursor was: a break first moves it behind the answer.
  const std::string kCursorThere = "**\r\x1b[1C\r\n";
  const std::string kCursorBehind = "\r**\r\n";
  const struct {
    int signo;
    ExitStatus status;
    const std::string& end;
  } cases[] = {
      {SIGTERM, ExitStatus::exited(128 + SIGTERM), kCursorThere},
      {SIGHUP, ExitStatus::exited(128 + SIGHUP), kCursorThere},
      {SIGQUIT, ExitStatus::exited(128 + SIGQUIT), kCursorThere},
      {SIGUSR1, ExitStatus::exited(128 + SIGUSR1), kCursorThere},
      {SIGALRM, ExitStatus::exited(128 + SIGALRM), kCursorThere},
      {SIGXCPU, ExitStatus::exited(128 + SIGXCPU), kCursorThere},
      {SIGRTMIN + 1, ExitStatus::exited(128 + SIGRTMIN + 1), kCursorThere},
      {SIGINT, ExitStatus::exited(130), kCursorBehind},
      {SIGSEGV, ExitStatus::killed_by(SIGSEGV), kCursorThere},
      {SIGABRT, ExitStatus::killed_by(SIGABRT), kCursorThere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signo));
    PromptInChild child;
    ASSERT_TRUE(child.screen.wait_for(kQuestion)) << visible(child.screen.output());
    child.pty.type("ab\x1b[D");  // the cursor on the second character
    ASSERT_TRUE(child.screen.wait_for("\r**\r\x1b[1C")) << visible(child.screen.output());
    kill(child.pid, c.signo);
    EXPECT_EQ(wait_for(child.pid), c.status);
    child.screen.read();
    EXPECT_TRUE(child.screen.output().ends_with(c.end)) << visible(child.screen.output());
    EXPECT_TRUE(child.modes_as_found()) << "the terminal is not given back";
  }
}

TEST(TerminalPrompt, AContinueDrawsTheQuestionAndTheAnswerAgain) {
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(strsignal(stop));
    PromptInChild child;
    ASSERT_TRUE(child.screen.wait_for(kQuestion));
    child.pty.type("ab");
    ASSERT_TRUE(child.screen.wait_for("**"));
    kill(child.pid, stop);
    ASSERT_EQ(wait_for(child.pid, WUNTRACED).signal, stop) << "not stopped";
    if (stop == SIGTSTP) {
      EXPECT_TRUE(child.modes_as_found()) << "kept raw while stopped";
    }
    const std::size_t seen = child.screen.output().size();
    kill(child.pid, SIGCONT);
    ASSERT_TRUE(child.screen.wait_for(std::string("\r\n") + kQuestion + "\r\n\r**", seen))
        << visible(child.screen.output());
    child.pty.type("\r");
    EXPECT_EQ(wait_for(child.pid), ExitStatus::exited(0)) << "the answer changed";
  }
}

}  // namespace
}  // namespace mero::filter

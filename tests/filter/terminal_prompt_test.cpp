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

// Asks on the terminal in a child of its own process group, and ends as the
// filter does: 0 for the answer "ab", the status of a break or a signal.
pid_t ask_in_child(const Pty& pty) {
  const pid_t child = fork();
  if (child != 0) return child;
  setpgid(0, 0);  // stoppable: its parent is in another group of the session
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

// A child that a failed assertion leaves behind is killed.
struct Reaped {
  pid_t pid;
  ~Reaped() {
    if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
  }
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
    Pty pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    Screen screen(pty);
    const pid_t child = ask_in_child(pty);
    const Reaped reaped{child};
    ASSERT_TRUE(screen.wait_for(kQuestion)) << visible(screen.output());
    pty.type("ab\x1b[D");  // the cursor on the second character
    ASSERT_TRUE(screen.wait_for("\r**\r\x1b[1C")) << visible(screen.output());
    kill(child, c.signo);
    EXPECT_EQ(wait_for(child), c.status);
    screen.read();
    EXPECT_TRUE(screen.output().ends_with(c.end)) << visible(screen.output());
    EXPECT_TRUE(same_terminal_modes(before, [&] {
      termios now{};
      tcgetattr(pty.slave(), &now);
      return now;
    }())) << "the terminal is not given back";
  }
}

TEST(TerminalPrompt, AContinueDrawsTheQuestionAndTheAnswerAgain) {
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(strsignal(stop));
    Pty pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    Screen screen(pty);
    const pid_t child = ask_in_child(pty);
    const Reaped reaped{child};
    ASSERT_TRUE(screen.wait_for(kQuestion));
    pty.type("ab");
    ASSERT_TRUE(screen.wait_for("**"));
    kill(child, stop);
    ASSERT_EQ(wait_for(child, WUNTRACED).signal, stop) << "not stopped";
    termios stopped{};
    tcgetattr(pty.slave(), &stopped);
    if (stop == SIGTSTP) {
      EXPECT_TRUE(same_terminal_modes(before, stopped)) << "kept raw";
    }
    const std::size_t seen = screen.output().size();
    kill(child, SIGCONT);
    ASSERT_TRUE(screen.wait_for(std::string("\r\n") + kQuestion + "\r\n\r**", seen))
        << visible(screen.output());
    pty.type("\r");
    EXPECT_EQ(wait_for(child), ExitStatus::exited(0)) << "the answer changed";
  }
}

}  // namespace
}  // namespace mero::filter

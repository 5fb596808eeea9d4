// The two questions a run asks its terminal at the start (the cursor style,
// then the device attributes): the user's cursor style comes back at the
// end when the terminal tells it, no shape is ever sent when it does not, a terminal
// that answers nothing costs the start nothing, and no answer is ever typed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <string>
#include <string_view>

#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty.h"
#include "support/pty_session.h"
#include "support/run_program.h"
#include "support/wait_until.h"

namespace mero {
namespace {

constexpr std::string_view kModeQuestion = "Do you want to encode(1) or decode(2)?";
constexpr std::string_view kQuestions = "\x1bP$q q\x1b\\\x1b[c";

// The last cursor style the program sent ("CSI Ps SP q"), or "" for none.
std::string last_style(const std::string& output) {
  const std::size_t end = output.rfind(" q");
  if (end == std::string::npos || end < 3) return "";
  const std::size_t start = output.rfind("\x1b[", end);
  return start == std::string::npos ? "" : output.substr(start, end + 2 - start);
}

TEST(TerminalAnswers, TheCursorStyleFoundIsGivenBackElseNoneIsSent) {
  const struct {
    const char* name;
    Answers answers;
    const char* user_style;
    const char* given_back;
    VtermCursorShape shape;
    bool blinking;
  } cases[] = {
      {"steady block", Answers::AsTheEmulator, "\x1b[2 q", "\x1b[2 q", VtermCursorShape::Block, false},
      {"blinking bar", Answers::AsTheEmulator, "\x1b[5 q", "\x1b[5 q", VtermCursorShape::Bar, true},
      {"device attributes only", Answers::DeviceAttributesOnly, "\x1b[2 q", "", VtermCursorShape::Block, false},
      {"no answer at all", Answers::Nothing, "\x1b[2 q", "", VtermCursorShape::Block, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(25, 80, nullptr, {.answers = c.answers, .terminal_setup = c.user_style});
    // Asked once, before anything is drawn; the first question then waits
    // for keys without a time limit, answered or not.
    ASSERT_TRUE(session.wait_until_idle());
    EXPECT_EQ(session.output().find(kQuestions), 0u) << visible(session.output());
    EXPECT_EQ(session.output().find(kQuestions, 1), std::string::npos);
    EXPECT_TRUE(screen_shows(session.screen(), {kModeQuestion, "?"}));
    session.type("\x03");
    session.send(" ");
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(130));
    EXPECT_EQ(visible(last_style(session.output())), visible(c.given_back));
    if (*c.given_back == '\0') {
      EXPECT_EQ(cursor_shapes_sent(session.output()), 0);
    }
    EXPECT_EQ(session.screen().cursor_shape(), c.shape);
    EXPECT_EQ(session.screen().cursor_blinking(), c.blinking);
  }
}

// A terminal that answers late: its answers arrive among typed keys, at a
// line input. They type nothing and ring no bell, and the style still counts.
TEST(TerminalAnswers, LateAnswersAmongTypedKeysAreNeverTyped) {
  PtySession session(25, 80, nullptr, {.answers = Answers::Nothing});
  ASSERT_TRUE(session.wait_until_idle());
  session.type("1\x1bP1$r2 q\x1b\\");
  session.type("\x1b[?62;22c");
  EXPECT_TRUE(screen_shows(session.screen(), {kModeQuestion, "? 1"}));
  EXPECT_EQ(session.screen().bells(), 0);
  session.type("\r");
  EXPECT_TRUE(screen_shows(session.screen(), {"Read from file? Y/N", "?"}));
  session.signal(SIGTERM);
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + SIGTERM));
  EXPECT_EQ(visible(last_style(session.output())), visible("\x1b[2 q"));
  EXPECT_EQ(session.screen().cursor_shape(), VtermCursorShape::Block);
  EXPECT_FALSE(session.screen().cursor_blinking());
}

// The Linux console has no control strings: it would print the question, so
// it is not asked, and is sent no cursor shape; under any of its names.
TEST(TerminalAnswers, TheLinuxConsoleIsNotAsked) {
  for (const char* term : {"linux", "linux-16color"}) {
    SCOPED_TRACE(term);
    PtySession session(25, 80, nullptr, {.term = term});
    ASSERT_TRUE(session.wait_until_idle());
    session.type("\x03");
    session.send(" ");
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(130));
    EXPECT_EQ(session.output().find("\x1bP"), std::string::npos) << visible(session.output());
    EXPECT_EQ(session.screen().replies(), "");
    EXPECT_EQ(cursor_shapes_sent(session.output()), 0) << visible(session.output());
  }
}

// Keys from one terminal, the screens drawn on another: the answers would
// come to the other terminal's keyboard, never to this run, so nothing is
// asked there.
TEST(TerminalAnswers, OutputOnAnotherTerminalIsNotAsked) {
  Pty keyboard;
  Pty screen;
  Pipe errors;
  WaitReport waits;
  TempDir directory;
  ChildSetup setup;
  setup.input = keyboard.slave();
  setup.output = screen.slave();
  setup.errors = errors.write_end();
  setup.directory = directory.path();
  setup.controlling_terminal = keyboard.slave();
  setup.wait_report = waits.program_end();
  const pid_t pid = start_program(setup);
  waits.close_program_end();
  errors.close_write_end();
  const int flags = fcntl(screen.master(), F_GETFL);
  fcntl(screen.master(), F_SETFL, flags | O_NONBLOCK);
  std::string shown;
  const auto read_screen = [&] {
    char bytes[4096];
    for (ssize_t got; (got = read(screen.master(), bytes, sizeof bytes)) > 0;) {
      shown.append(bytes, static_cast<std::size_t>(got));
    }
  };
  const bool asked_for_keys = wait_until([&] {
    read_screen();
    return sleeps_in(waits, pid, 'k');
  });
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(pid), ExitStatus::exited(128 + SIGTERM));
  read_screen();
  ASSERT_TRUE(asked_for_keys);
  EXPECT_NE(shown.find(kModeQuestion), std::string::npos) << visible(shown);
  EXPECT_EQ(shown.find("\x1bP"), std::string::npos) << visible(shown);
  EXPECT_EQ(shown.find("\x1b[c"), std::string::npos) << visible(shown);
}

// Without screens there is no cursor style to give back: nothing is asked.
TEST(TerminalAnswers, ATranscriptAsksNothing) {
  const RunResult run = run_program_on_tty_input("1\rn\rhello\ra\r1\rn\rk");
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_EQ(run.terminal.find('\x1b'), std::string::npos) << visible(run.terminal);
}

}  // namespace
}  // namespace mero

// Every way a run on a terminal can end, each checked for what it leaves
// behind: the exit status, the terminal's modes as they were before, keypad
// transmit mode off again, the user's own cursor style back, and the cursor
// at the start of a fresh line below everything the program showed.

#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/run_program.h"

namespace mero {
namespace {

// One way to end a run.
struct EndCase {
  const char* name;               // the test's name
  std::vector<const char*> keys;  // typed from the first question, each waited for
  int signal;                     // sent once the program waits again; 0 for none
  const char* last_key;           // answers the last key wait; null for none
  ExitStatus status;
};

// A line that runs on over the right edge of an 80-column terminal.
constexpr const char* kTwoRows =
    "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen";

// Most ends start at the passphrase question of an encode with "ab" typed.
const EndCase kEnds[] = {
    {"NormalEnd", {"1\r", "n\r", "hello\r", "ab", "c\r", "1\r", "n\r"}, 0, " ",
     ExitStatus::exited(0)},
    {"Break", {"1\r", "n\r", "hello\r", "ab", "\x03"}, 0, " ", ExitStatus::exited(130)},
    {"FailureReport", {"1\r", "y\r", "missing.txt\r"}, 0, "k", ExitStatus::exited(1)},
    {"SigtermBehindATypedWord", {"1\r", "n\r", "hello\r", "ab"}, SIGTERM, nullptr,
     ExitStatus::exited(128 + SIGTERM)},
    {"SighupBehindATypedWord", {"1\r", "n\r", "hello\r", "ab"}, SIGHUP, nullptr,
     ExitStatus::exited(128 + SIGHUP)},
    {"SigquitInTheMiddleOfTheLine", {"1\r", "n\r", "hello\r", "ab", "\x1b[D"}, SIGQUIT, nullptr,
     ExitStatus::exited(128 + SIGQUIT)},
    {"SigtermAtTheKeyWaitAfterABreak", {"1\r", "n\r", "hello\r", "ab", "\x03"}, SIGTERM, nullptr,
     ExitStatus::exited(128 + SIGTERM)},
    {"SighupAtTheLastKeyWait", {"1\r", "n\r", "hello\r", "ab", "c\r", "1\r", "n\r"}, SIGHUP,
     nullptr, ExitStatus::exited(128 + SIGHUP)},
    {"SigabrtBehindATypedWord", {"1\r", "n\r", "hello\r", "ab"}, SIGABRT, nullptr,
     ExitStatus::killed_by(SIGABRT)},
    // The cursor stands on the output, at the start of a line of two rows.
    {"SigsegvAfterHomeOnALineOfTwoRows", {"1\r", "n\r", kTwoRows, "\x1b[H"}, SIGSEGV, nullptr,
     ExitStatus::killed_by(SIGSEGV)},
};

// The cursor at column 1 of a row that, like every row below it, is blank:
// where a shell's prompt can follow.
testing::AssertionResult on_a_fresh_line(const VtermScreen& screen, int rows) {
  bool blank = screen.cursor_column() == 1;
  for (int row = screen.cursor_row(); row <= rows; ++row)
    blank = blank && screen.row_trimmed(row).empty();
  if (blank) return testing::AssertionSuccess();
  return testing::AssertionFailure() << screen.dump();
}

// Keypad transmit mode and bracketed paste on for the run (the first frame)
// and off after their last switch on.
testing::AssertionResult input_modes_for_the_run(const std::string& output) {
  constexpr std::string_view kOn = "\x1b[?1h\x1b=\x1b[?2004h";
  constexpr std::string_view kOff = "\x1b[?2004l\x1b[?1l\x1b>";
  const std::size_t first_on = output.find(kOn);
  const std::size_t last_on = output.rfind(kOn);
  const std::size_t last_off = output.rfind(kOff);
  if (first_on != std::string::npos && first_on < output.find("\x1b[2J") &&
      last_off != std::string::npos && last_off > last_on) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << visible(output);
}

void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

class RunEnd : public testing::TestWithParam<EndCase> {};

TEST_P(RunEnd, GivesTheTerminalBack) {
  const EndCase& end = GetParam();
  // The user keeps a steady block; the terminal tells the program so.
  PtySession session(25, 80, nullptr, {.terminal_setup = "\x1b[2 q"});
  ASSERT_TRUE(session.wait_until_idle()) << "no first question";
  for (const char* keys : end.keys) ASSERT_TRUE(session.type(keys));
  if (end.signal != 0) session.signal(end.signal);
  if (end.last_key != nullptr) session.send(end.last_key);
  EXPECT_EQ(session.wait_exit(), end.status);
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()))
      << "before: " << describe_terminal_modes(session.modes_before())
      << "\nafter: " << describe_terminal_modes(session.modes_now());
  EXPECT_TRUE(on_a_fresh_line(session.screen(), 25));
  EXPECT_TRUE(input_modes_for_the_run(session.output()));
  EXPECT_EQ(session.screen().cursor_shape(), VtermCursorShape::Block);
  EXPECT_FALSE(session.screen().cursor_blinking());
}

// A terminal that does not tell its cursor style is sent no shape at all, at
// no end: its cursor stays as the user set it.
TEST_P(RunEnd, SendsNoShapeToATerminalThatDoesNotTellItsOwn) {
  const EndCase& end = GetParam();
  PtySession session(25, 80, nullptr,
                     {.answers = Answers::DeviceAttributesOnly, .terminal_setup = "\x1b[2 q"});
  ASSERT_TRUE(session.wait_until_idle()) << "no first question";
  for (const char* keys : end.keys) ASSERT_TRUE(session.type(keys));
  if (end.signal != 0) session.signal(end.signal);
  if (end.last_key != nullptr) session.send(end.last_key);
  EXPECT_EQ(session.wait_exit(), end.status);
  EXPECT_EQ(cursor_shapes_sent(session.output()), 0) << visible(session.output());
  EXPECT_TRUE(input_modes_for_the_run(session.output()));
  EXPECT_EQ(session.screen().cursor_shape(), VtermCursorShape::Block);
  EXPECT_FALSE(session.screen().cursor_blinking());
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, RunEnd, testing::ValuesIn(kEnds),
                         [](const testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace mero

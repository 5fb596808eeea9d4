// mero on a terminal that cannot move its cursor (TERM=dumb, as in an
// editor's shell buffer): the transcript goes to the terminal instead of
// screens, with no escape sequence, each finished line once and each line
// end as the terminal needs it; keys are decoded as on any terminal.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/pty_session.h"

namespace mero {
namespace {

// The terminal passes output on unprocessed, so a bare LF would show as a
// step down without a return to column 1.
PtyStart dumb_terminal() {
  PtyStart start;
  start.term = "dumb";
  start.output_processing = false;
  return start;
}

TEST(DumbTerminal, AWholeRunIsWrittenAsItsTranscript) {
  PtySession session(25, 80, nullptr, dumb_terminal());
  ASSERT_TRUE(session.wait_until_idle());
  session.type("1\r");
  session.type("n\r");
  // Left and Ins arrive as escape sequences: "helo" becomes "hello".
  session.type("helo\x1b[D\x1b[2~l\r");
  session.type("secret\r");
  session.type("1\r");
  session.type("n\r");
  session.send("x");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(visible(session.output()),
            visible("Do you want to encode(1) or decode(2)?\r\n"
                    "? 1\r\n"
                    "Read from file? Y/N\r\n"
                    "? n\r\n"
                    "Please enter your text to encode (letters, spaces, .!?:')\r\n"
                    "hello\r\n"
                    "Assign a passphrase to your text (letters, spaces, .!?)\r\n"
                    "******\r\n"
                    "Assign a 5 digit passkey consisting of 1s and 0s.\r\n"
                    "*\r\n"
                    "11ge'\r\n"
                    "\r\n"
                    "Save to file? Y/N\r\n"
                    "? n\r\n"
                    "Press any key to continue...\r\n"));
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

TEST(DumbTerminal, ABreakWaitsForAKeyAtTheTerminal) {
  PtySession session(25, 80, nullptr, dumb_terminal());
  ASSERT_TRUE(session.wait_until_idle());
  session.type("2\r");
  session.type("n\r");
  session.type("ab\x03");
  EXPECT_TRUE(session.running()) << "no key wait";
  session.send(" ");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(130));
  const std::string& output = session.output();
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << visible(output);
  EXPECT_TRUE(output.ends_with("? n\r\n"
                               "Please enter your text to decode.\r\n"
                               "ab*Break*\r\n"
                               "Hit any key to return to system\r\n"))
      << visible(output);
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

// Where the terminal's output processing turns LF into CR LF, the program
// sends a LF alone, the failure report's line ends too; where it does not,
// CR LF. The terminal shows CR LF either way, never CR CR LF.
TEST(DumbTerminal, EveryLineEndIsWhatTheTerminalNeeds) {
  for (const bool processing : {true, false}) {
    SCOPED_TRACE(processing ? "output processing on" : "output processing off");
    PtyStart start = dumb_terminal();
    start.output_processing = processing;
    PtySession session(25, 80, nullptr, start);
    ASSERT_TRUE(session.wait_until_idle());
    session.type("1\r");
    session.type("y\r");
    session.type("missing.txt\r");
    session.send(" ");
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
    const std::string& output = session.output();
    EXPECT_EQ(output.find("\r\r"), std::string::npos) << visible(output);
    EXPECT_NE(output.find("missing.txt\r\n\r\nFile not found in module "), std::string::npos)
        << visible(output);
    EXPECT_TRUE(output.ends_with("\r\n\r\nHit any key to return to system\r\n"))
        << visible(output);
  }
}

}  // namespace
}  // namespace mero

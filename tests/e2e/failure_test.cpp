// How runs end after a failure or a break, seen from outside: the exact
// report bytes, "*Break*", the exit status, and the key wait at a terminal.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/pty_session.h"
#include "support/report_location.h"
#include "support/run_program.h"

namespace mero {
namespace {

// Standard input that ends while a line is being read fails "Input past end
// of file" at whatever prompt it happens; at the last key wait it is a
// normal end.
TEST(PipedFailure, InputEndingAtEachPromptGivesTheReport) {
  // Each input answers the prompts before the named one and then stops. "12" is refused as a
  // passkey because it isn't made of 1s and 0s, so in that case the input runs out when the
  // passkey is asked for again. The "half a line" inputs lack the closing CR, which shows that
  // characters already read don't count as a finished answer.
  const struct {
    const char* prompt;
    const char* input;
  } cases[] = {
      {"mode question", ""},
      {"mode question, half a line", "1"},
      {"encode: read from file", "1\r"},
      {"encode: text", "1\rn\r"},
      {"encode: text, half a line", "1\rn\rhel"},
      {"encode: passphrase", "1\rn\rhello\r"},
      {"encode: passkey", "1\rn\rhello\rsecret\r"},
      {"encode: passkey after a refused one", "1\rn\rhello\rsecret\r12\r"},
      {"encode: save to file", "1\rn\rhello\rsecret\r1\r"},
      {"encode: file name to read", "1\ry\r"},
      {"decode: read from file", "2\r"},
      {"decode: text", "2\rn\r"},
      {"decode: passphrase", "2\rn\rabc\r"},
      {"decode: passkey", "2\rn\rabc\rsecret\r"},
      {"decode: file name to read", "2\ry\r"},
      {"decode: save to file", "2\rn\rabc\rsecret\r1\r"},
      {"file name to save", "1\rn\rhello\rsecret\r1\ry\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    const RunResult run = run_program(c.input);
    EXPECT_EQ(run.status, ExitStatus::exited(1));
    // An empty location means that no report with this message was found, so this one comparison
    // checks both the message and the location behind it.
    EXPECT_NE(report_location(run.output, "Input past end of file"), "")
        << "output: " << visible(run.output);
  }
}

TEST(PipedFailure, ReportAfterTheModeQuestionIsAllThereIs) {
  const RunResult run = run_program("");
  // The location is taken from the output and put back into the expected text below, so every
  // other byte is pinned while the location itself may change.
  const std::string location = report_location(run.output, "Input past end of file");
  ASSERT_NE(location, "") << visible(run.output);
  // The transcript's own line ends are a bare LF here, but the report brings CR LF on both sides.
  // The first one also ends the row left open after "? ".
  EXPECT_EQ(run.output, "Do you want to encode(1) or decode(2)?\n? \r\nInput past end of file" +
                            std::string(kInModule) + location + "\r\n");
}

TEST(PipedFailure, InputEndingAtTheLastKeyWaitIsANormalEnd) {
  // The last answer, "n" to saving, leaves just the key wait, so the end of input stands in for
  // the key.
  const RunResult run = run_program("1\rn\rhello\rsecret\r1\rn\r");
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_EQ(run.output.find(kInModule), std::string::npos) << visible(run.output);
}

TEST(PipedFailure, ReportedFailuresByKind) {
  // The second CR after "y" in the first input ends an empty file name. Without it the input would
  // end while the name is being read, which is a different failure.
  const struct {
    const char* what;
    const char* input;
    const char* message;
  } cases[] = {
      {"empty file name", "1\ry\r\r", "Bad file name or number"},
      {"missing source file", "1\ry\rmissing.txt\r", "File not found"},
      {"empty encoded file", "2\ry\rempty.txt\r", "Input past end of file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case holds empty.txt alone, so missing.txt can't be there. The
    // options keep a pointer to the folder, so it has to outlive the run.
    TempDir directory;
    directory.write("empty.txt", "");
    RunOptions options;
    options.directory = &directory;
    const RunResult run = run_program(c.input, options);
    EXPECT_EQ(run.status, ExitStatus::exited(1));
    EXPECT_NE(report_location(run.output, c.message), "") << visible(run.output);
    EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
  }
}

TEST(PipedFailure, TwoRaiseSitesGiveTwoLocationsAndEachIsStable) {
  // The two inputs differ by one CR: with it an empty name is refused, without it the input ends
  // inside the name.
  const std::string empty_name =
      report_location(run_program("1\ry\r\r").output, "Bad file name or number");
  const std::string input_ended =
      report_location(run_program("1\ry\r").output, "Input past end of file");
  ASSERT_NE(empty_name, "");
  ASSERT_NE(input_ended, "");
  EXPECT_NE(empty_name, input_ended);
  // The same input is run a second time, since a location is useful only if equal failures give
  // equal ones.
  EXPECT_EQ(report_location(run_program("1\ry\r\r").output, "Bad file name or number"),
            empty_name);
}

// "*Break*" stands right behind what was typed of the line (masked where the
// line is a secret), with no line end before it; the transcript still ends
// with one.
TEST(PipedBreak, ByteThreeBreaksAnyLineInput) {
  // The first star of "*Break*" follows the masking stars directly. After "sec" there are three
  // for the letters and one for the word, hence "****Break*"; after the passkey digit "1" it is
  // "**Break*", and with nothing typed plain "*Break*". The text and file name prompts show their
  // letters as typed.
  const struct {
    const char* prompt;
    const char* input;
    const char* ending;
  } cases[] = {
      {"mode question", "\x03", "decode(2)?\n? *Break*\n"},
      {"mode question, after a digit", "1\x03", "decode(2)?\n? 1*Break*\n"},
      {"encode: read from file", "1\r\x03", "Y/N\n? *Break*\n"},
      {"encode: text, after three letters", "1\rn\rabc\x03", ":')\nabc*Break*\n"},
      {"encode: passphrase", "1\rn\rhello\rsec\x03", ".!?)\n****Break*\n"},
      {"encode: passkey", "1\rn\rhello\rsecret\r1\x03", "0s.\n**Break*\n"},
      {"decode: passkey", "2\rn\rabc\rsecret\r\x03", "Enter the passkey.\n*Break*\n"},
      {"save to file", "1\rn\rhello\rsecret\r1\r\x03", "Save to file? Y/N\n? *Break*\n"},
      {"file name", "1\ry\rmiss\x03", "Enter filename.\nmiss*Break*\n"},
      {"keys after the break are not read", "1\rn\rabc\x03\rsecret\r1\rn\r", ":')\nabc*Break*\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    const RunResult run = run_program(c.input);
    // The program ends by exiting with 130 itself; shells give the same number for a command ended
    // by SIGINT.
    EXPECT_EQ(run.status, ExitStatus::exited(130));
    // Matching the very end of the output also proves that the keys behind the break had no
    // effect, as in the last case, where a whole set of answers follows it.
    EXPECT_TRUE(run.output.ends_with(c.ending)) << visible(run.output);
    EXPECT_EQ(run.output.find(kInModule), std::string::npos) << visible(run.output);
  }
}

TEST(PipedBreak, ByteThreeIsAnOrdinaryKeyAtTheLastKeyWait) {
  const RunResult run = run_program("1\rn\rhello\rsecret\r1\rn\r\x03");
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_EQ(run.output.find("*Break*"), std::string::npos) << visible(run.output);
}

TEST(PipedFailure, ReportInARedirectedFileIsExact) {
  RunOptions options;
  options.output_to_file = true;
  const RunResult run = run_program("1\rn\r", options);
  EXPECT_EQ(run.status, ExitStatus::exited(1));
  EXPECT_NE(report_location(run.output, "Input past end of file"), "") << visible(run.output);
}

// A terminal for input but a file for output: the report goes to the file
// and nothing waits for a key (a wait would hang the run to its time limit).
TEST(TtyInputFileOutput, NoKeyIsAwaited) {
  // A null ending marks the case whose output ends in a report. Its location isn't fixed, so that
  // case is checked through report_location instead.
  const struct {
    const char* what;
    const char* typed;
    int status;
    const char* ending;
  } cases[] = {
      {"break", "1\rn\rabc\x03", 130, "*Break*\n"},
      {"failure", "1\ry\rmissing.txt\r", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = run_program_on_tty_input(c.typed);
    // Checked apart from the status so that a hang is named as a wait for a key and not just as a
    // wrong exit status.
    EXPECT_FALSE(run.status.timed_out) << "the program waited for a key";
    EXPECT_EQ(run.status, ExitStatus::exited(c.status));
    if (c.ending != nullptr) {
      EXPECT_TRUE(run.output.ends_with(c.ending)) << visible(run.output);
    } else {
      EXPECT_NE(report_location(run.output, "File not found"), "") << visible(run.output);
    }
    EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
    EXPECT_TRUE(run.terminal_modes_kept);
  }
}

// At a terminal, from the passphrase question of an encode on.
TEST(TerminalBreak, CtrlCAfterThreeLettersOfThePassphrase) {
  PtySession session(25, 80);
  answer_up_to_the_passphrase(session);
  session.send("abc");
  // Waiting here makes sure the three letters are read and masked before the Ctrl-C arrives.
  ASSERT_TRUE(session.wait_until_idle());
  session.send("\x03");
  ASSERT_TRUE(session.wait_until_idle()) << "the program did not wait for a key";
  EXPECT_TRUE(screen_shows(session.screen(), {
                                                 "Assign a passphrase to your text (letters, spaces, .!?)",
                                                 "****Break*",
                                                 "Hit any key to return to system",
                                             }));
  session.send("x");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(130));
  // The break screen fills rows 1 to 3 with the cursor left on the third, so one line end after
  // the key puts it at row 4, column 1.
  EXPECT_EQ(session.screen().cursor_row(), 4) << "no line end after the key";
  EXPECT_EQ(session.screen().cursor_column(), 1);
  EXPECT_EQ(session.screen().row_trimmed(4), "") << "the key was echoed";
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

// Keys typed right behind the Ctrl-C, while the break is shown, are thrown
// away: the program still waits for a key of its own.
TEST(TerminalBreak, KeysTypedBeforeTheWaitDoNotAnswerIt) {
  PtySession session(25, 80);
  answer_up_to_the_passphrase(session);
  // Nothing waits between this send and the next, so the later keys can arrive before the program
  // starts its key wait.
  session.send("abc\x03");
  session.send("xyz\r");
  // Being idle means still running and waiting. Had one of "xyz" or the CR been taken as the
  // answer, the program would have ended.
  ASSERT_TRUE(session.wait_until_idle()) << "a key typed before the wait answered it";
  EXPECT_EQ(session.screen().row_trimmed(3), "Hit any key to return to system");
  session.send(" ");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(130));
}

TEST(TerminalBreak, CtrlCWaitingWhenALineInputBeginsBreaksIt) {
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  // Sent in one piece, so the Ctrl-C is already waiting when the second question starts to read.
  // The CR completes the first answer, and the break therefore shows under "Read from file? Y/N".
  session.send("1\r\x03");
  ASSERT_TRUE(session.wait_until_idle());
  EXPECT_TRUE(screen_shows(session.screen(), {
                                                 "Read from file? Y/N",
                                                 "? *Break*",
                                                 "Hit any key to return to system",
                                             }));
  session.send("k");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(130));
}

TEST(TerminalBreak, CtrlCIsAnOrdinaryKeyAtTheLastKeyWait) {
  PtySession session(25, 80);
  answer_up_to_the_passphrase(session);
  // Answers the passphrase, the passkey and the save question in one go, which leaves the last key
  // wait.
  session.send("abc\r1\rn\r");
  ASSERT_TRUE(session.wait_until_idle());
  // The test has to stop if this prompt isn't up: a Ctrl-C sent during a line input would break
  // the run and say nothing about the key wait.
  ASSERT_NE(session.screen().dump().find("Press any key to continue..."), std::string::npos)
      << session.screen().dump();
  session.send("\x03");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(session.output().find("Break"), std::string::npos);
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

// After a typed line: an empty row, the report line, an empty row, the wait.
TEST(TerminalFailure, ReportIsShownLikeOtherOutput) {
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  session.send("1\r");
  ASSERT_TRUE(session.wait_until_idle());
  session.send("y\r");
  ASSERT_TRUE(session.wait_until_idle());
  session.send("missing.txt\r");
  ASSERT_TRUE(session.wait_until_idle()) << "the program did not wait for a key";
  // Row 1 holds the question, row 2 the typed name and row 3 is empty, which puts the report on
  // row 4.
  const std::string report = session.screen().row_trimmed(4);
  const std::string head = "File not found" + std::string(kInModule);
  // This must be an ASSERT: it guarantees that the row is at least as long as the head, and substr
  // below would throw on a shorter one.
  ASSERT_EQ(report.substr(0, head.size()), head) << session.screen().dump();
  EXPECT_TRUE(is_location(report.substr(head.size()))) << report;
  // The report row is compared with itself here, since its content was checked above. What this
  // adds is the rows around it and their order.
  EXPECT_TRUE(screen_shows(session.screen(), {
                                                 "Enter filename.",
                                                 "missing.txt",
                                                 "",
                                                 report,
                                                 "",
                                                 "Hit any key to return to system",
                                             }));
  EXPECT_EQ(session.screen().cursor_row(), 6);
  session.send("q");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
  // The wait left the cursor on row 6, so a single line end after the key gives row 7.
  EXPECT_EQ(session.screen().cursor_row(), 7) << "no line end after the key";
  EXPECT_EQ(session.screen().cursor_column(), 1);
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

}  // namespace
}  // namespace mero

// The built program started with arguments: help, the version and refusals
// are answered before the terminal is touched, from a pipe and from a
// terminal alike; "--" alone starts the dialogue.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/pipe.h"
#include "support/pty_session.h"
#include "support/run_program.h"

namespace mero {
namespace {

const std::string kTryHelp = "Try 'mero --help' for more information.\n";

struct Row {
  const char* name;
  std::vector<std::string> arguments;
  bool help;  // standard output starts with the usage line
  std::string output;  // the whole output, or for --version its first line
  std::string errors;
  int status;
};

std::vector<Row> rows() {
  return {
      {"-h", {"-h"}, true, "", "", 0},
      {"--help", {"--help"}, true, "", "", 0},
      {"-V", {"-V"}, false, "mero " MERO_VERSION "\n", "", 0},
      {"--version", {"--version"}, false, "mero " MERO_VERSION "\n", "", 0},
      {"version bundled behind -e", {"-eV"}, false, "mero " MERO_VERSION "\n", "", 0},
      {"unknown option", {"--x"}, false, "", "mero: unrecognized option '--x'\n" + kTryHelp, 2},
      {"help with a value", {"--help=x"}, false, "",
       "mero: option '--help' doesn't allow an argument\n" + kTryHelp, 2},
      {"encode and decode", {"-ed"}, false, "",
       "mero: --encode and --decode cannot be given together\n" + kTryHelp, 2},
      {"a bad descriptor number", {"-e", "--passphrase-fd=-1"}, false, "",
       "mero: invalid descriptor number for --passphrase-fd: '-1'\n" + kTryHelp, 2},
      {"file argument", {"somefile"}, false, "",
       "mero: unexpected argument 'somefile'\n" + kTryHelp, 2},
      {"file argument after --", {"--", "somefile"}, false, "",
       "mero: unexpected argument 'somefile'\n" + kTryHelp, 2},
      {"empty argument", {""}, false, "", "mero: unexpected argument ''\n" + kTryHelp, 2},
      {"not UTF-8", {"\xff\xfe"}, false, "",
       "mero: unexpected argument '\\xff\\xfe'\n" + kTryHelp, 2},
      {"escape bytes", {"\x1b[2J\x1b]52;c;eA==\x07"}, false, "",
       "mero: unexpected argument '\\x1b[2J\\x1b]52;c;eA==\\x07'\n" + kTryHelp, 2},
  };
}

void expect_row(const Row& row, const RunResult& result) {
  if (row.help) {
    EXPECT_TRUE(result.output.starts_with("Usage: mero [-h | -V]\n")) << visible(result.output);
    EXPECT_NE(result.output.find("mero(1)"), std::string::npos);
  } else if (row.output.starts_with("mero ")) {
    EXPECT_TRUE(result.output.starts_with(row.output)) << visible(result.output);
    EXPECT_TRUE(result.output.ends_with("There is NO WARRANTY, to the extent permitted by law.\n"))
        << visible(result.output);
  } else {
    EXPECT_EQ(result.output, row.output) << visible(result.output);
  }
  EXPECT_EQ(result.errors, row.errors) << visible(result.errors);
  EXPECT_EQ(result.status, ExitStatus::exited(row.status));
}

TEST(CommandLine, AnsweredWithInputFromNowhere) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    RunOptions options;
    options.arguments = row.arguments;
    expect_row(row, run_program("", options));
  }
}

// With the terminal as standard input nothing reaches it and its modes stay
// as they were: the arguments are answered before raw mode.
TEST(CommandLine, AnsweredWithoutTouchingTheTerminal) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    RunOptions options;
    options.arguments = row.arguments;
    const RunResult result = run_program_on_tty_input("", options);
    expect_row(row, result);
    EXPECT_EQ(result.terminal, "") << visible(result.terminal);
    EXPECT_TRUE(result.terminal_modes_kept);
  }
}

// On a terminal as standard output too, the help is plain text: no clear,
// no cursor movement, no mode change.
TEST(CommandLine, HelpOnTheTerminalIsPlainText) {
  PtySession session(25, 80, nullptr, {.arguments = {"--help"}});
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << visible(session.output());
  EXPECT_NE(session.output().find("Usage: mero [-h | -V]"), std::string::npos);
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

// Help or a version that cannot be written is no success: a script that
// sends it to a full disk learns of it.
TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(nothing, 0);
    ASSERT_GE(full, 0);
    Pipe errors;
    TempDir directory;
    const pid_t pid =
        start_program({nothing, full, errors.write_end(), directory.path(), -1, {option}});
    errors.close_write_end();
    const std::string said = errors.read_all();
    const ExitStatus ended = wait_for_exit(pid);
    close(full);
    close(nothing);
    EXPECT_EQ(ended, ExitStatus::exited(1));
    EXPECT_EQ(said, "mero: write error: No space left on device\n");
  }
}

TEST(CommandLine, EndOfOptionsAloneStartsTheDialogue) {
  RunOptions options;
  options.arguments = {"--"};
  const RunResult piped = run_program("", options);
  EXPECT_TRUE(piped.output.starts_with("Do you want to encode(1) or decode(2)?\n? "))
      << visible(piped.output);
  EXPECT_NE(piped.output.find("Input past end of file"), std::string::npos);
  EXPECT_EQ(piped.errors, "mero: Input past end of file\n");
  EXPECT_EQ(piped.status, ExitStatus::exited(1));

  const RunResult typed = run_program_on_tty_input("1\rn\rhi\rsecret\r1\rn\rx", options);
  EXPECT_TRUE(typed.output.starts_with("Do you want to encode(1) or decode(2)?\n? 1\n"))
      << visible(typed.output);
  EXPECT_NE(typed.output.find("Press any key to continue...\n"), std::string::npos);
  EXPECT_EQ(typed.status, ExitStatus::exited(0));
  EXPECT_TRUE(typed.terminal_modes_kept);
}

}  // namespace
}  // namespace mero

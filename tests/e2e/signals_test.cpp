// Signals from outside and the terminal afterwards: terminating signals end
// cleanly with 128 + N, SIGINT is Ctrl-Break, a stop gives the terminal back
// and a continue takes it again with a repaint.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/file_size_limit.h"
#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty_session.h"
#include "support/run_program.h"
#include "support/wait_until.h"

namespace mero {
namespace {

// Typed up to the passphrase question of the encode path, "ab" typed there.
void in_the_passphrase(PtySession& session) {
  answer_up_to_the_passphrase(session);
  session.type("ab");
}

bool wait_until_stopped(pid_t pid) {
  return wait_until([&] { return process_state(pid) == 'T'; });
}

// A terminating signal at any prompt of either path ends the run cleanly.
TEST(TerminalEnd, TerminatingSignalAtEachPrompt) {
  const struct {
    const char* prompt;
    const char* keys;  // typed to reach it, one answer per line
    int signal;
  } cases[] = {
      {"mode question", "", SIGTERM},
      {"encode: read from file", "1\r", SIGHUP},
      {"encode: file name", "1\ry\r", SIGQUIT},
      {"encode: passkey", "1\rn\rhello\rabc\r", SIGTERM},
      {"decode: text", "2\rn\r", SIGHUP},
      {"decode: passkey", "2\rn\rabc\rkey\r", SIGTERM},
      {"save to file", "2\rn\rabc\rkey\r1\r", SIGHUP},
      {"file name to save", "2\rn\rabc\rkey\r1\ry\r", SIGQUIT},
      {"encode: text", "1\rn\r", SIGUSR2},
      {"encode: passphrase", "1\rn\rhello\r", SIGALRM},
      {"decode: read from file", "2\r", SIGXCPU},
      {"decode: file name", "2\ry\r", SIGPROF},
      {"decode: passphrase", "2\rn\rabc\r", SIGRTMIN + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    PtySession session(25, 80);
    ASSERT_TRUE(session.wait_until_idle());
    for (const char* line = c.keys; *line != '\0';) {
      const char* end = line;
      while (*end != '\r') ++end;
      session.type(std::string(line, end + 1).c_str());
      line = end + 1;
    }
    session.signal(c.signal);
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + c.signal));
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
  }
}

// Every other signal that would end the process ends the run as SIGTERM
// does, with its own status, and gives the terminal back whole: its modes,
// the cursor's shape as found, keypad mode off, the scroll region reset, the
// cursor on the row below the output.
TEST(TerminalEnd, EveryTerminatingSignalGivesTheTerminalBackWhole) {
  for (const int signo : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGXCPU,
                          SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signo));
    PtySession session(25, 80, nullptr, {.terminal_setup = "\x1b[2 q"});  // a steady block
    in_the_passphrase(session);
    session.type("\x1b[2~");  // Ins: the insert mode's bar cursor
    session.signal(signo);
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + signo));
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()))
        << describe_terminal_modes(session.modes_now());
    // What follows the last frame: the scroll region reset, keypad mode off.
    const std::string& output = session.output();
    const std::string end = output.substr(output.rfind("\x1b[?1h\x1b=") + 1);
    EXPECT_NE(end.find("\x1b[r"), std::string::npos) << visible(end);
    EXPECT_NE(end.find("\x1b[?1l\x1b>"), std::string::npos) << visible(end);
    EXPECT_EQ(session.screen().cursor_shape(), VtermCursorShape::Block);
    EXPECT_FALSE(session.screen().cursor_blinking());
    EXPECT_EQ(session.screen().cursor_row(), 3);
    EXPECT_EQ(session.screen().cursor_column(), 1);
  }
}

TEST(TerminalEnd, TerminatingSignalStillFlushesTheScreen) {
  PtySession session(25, 80);
  in_the_passphrase(session);
  session.signal(SIGTERM);
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + SIGTERM));
  // Nothing is reported for a signal: the screen stays as it was.
  EXPECT_EQ(session.screen().row_trimmed(1),
            "Assign a passphrase to your text (letters, spaces, .!?)");
  EXPECT_EQ(session.screen().row_trimmed(2), "**");
  EXPECT_EQ(session.output().find("in module"), std::string::npos);
}

TEST(TerminalSignal, SigintFromOutsideIsCtrlBreak) {
  PtySession session(25, 80);
  in_the_passphrase(session);
  session.signal(SIGINT);
  ASSERT_TRUE(session.wait_until_idle());
  EXPECT_EQ(session.screen().row_trimmed(2), "***Break*");
  EXPECT_EQ(session.screen().row_trimmed(3), "Hit any key to return to system");
  session.send(" ");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(130));
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

// At the last key wait there is no break: a Ctrl-Break from outside is
// dropped and the program keeps waiting.
TEST(TerminalSignal, SigintAtTheLastKeyWaitIsNotAKey) {
  PtySession session(25, 80);
  in_the_passphrase(session);
  session.type("c\r1\rn\r");
  session.signal(SIGINT);
  ASSERT_TRUE(session.wait_until_idle()) << "the program ended on SIGINT";
  session.send("k");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(session.output().find("Break"), std::string::npos);
}

bool shows_the_passphrase_question(const PtySession& session) {
  return session.screen().row_trimmed(1) ==
             "Assign a passphrase to your text (letters, spaces, .!?)" &&
         session.screen().row_trimmed(2) == "**";
}

// Waits until the program has drawn the passphrase question again. A
// program that stops on the way is continued; after a stop that the program
// could see coming (`given_back`) the terminal must have its modes back.
bool wait_for_repaint(PtySession& session, bool given_back) {
  bool continued = false;
  bool ended = false;
  const bool repainted = wait_until([&] {
    if (process_state(session.pid()) == 'T') {
      if (!continued) {
        if (given_back) {
          EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()))
              << "the terminal was not given back while stopped";
        }
        session.signal(SIGCONT);
        continued = true;
      }
      return false;
    }
    ended = !session.wait_until_idle();
    return ended || shows_the_passphrase_question(session);
  });
  return repainted && !ended;
}

// A stopped and continued program takes the terminal again and draws its
// screen anew over whatever was shown meanwhile. A SIGTSTP whose stop the
// system drops (the program's job has no shell to continue it, as here) must
// leave the program as whole as a stop and a continue would.
TEST(TerminalSignal, ContinueRepaintsTheScreen) {
  for (const int stop : {SIGSTOP, SIGTSTP}) {
    SCOPED_TRACE(stop == SIGSTOP ? "SIGSTOP" : "SIGTSTP");
    PtySession session(25, 80, nullptr, {.terminal_setup = "\x1b[2 q"});  // a steady block
    in_the_passphrase(session);
    session.screen().feed("\x1b[2J\x1b[Hsomething else was drawn here");
    const std::size_t before = session.output().size();
    session.signal(stop);
    if (stop == SIGSTOP) {
      ASSERT_TRUE(wait_until_stopped(session.pid()));
    }
    ASSERT_TRUE(wait_for_repaint(session, stop == SIGTSTP)) << session.screen().dump();
    EXPECT_TRUE(screen_shows(session.screen(), {
                                                   "Assign a passphrase to your text (letters, spaces, .!?)",
                                                   "**",
                                               }));
    EXPECT_EQ(session.screen().cursor_row(), 2);
    EXPECT_EQ(session.screen().cursor_column(), 3);
    if (stop == SIGTSTP) {
      // Given back for the stop as at an end, then taken again.
      const std::string since = session.output().substr(before);
      const std::size_t off = since.find("\x1b[2 q\x1b[?2004l\x1b[?1l\x1b>");
      EXPECT_NE(off, std::string::npos) << visible(since);
      EXPECT_NE(since.find("\x1b[?1h\x1b=\x1b[?2004h", off), std::string::npos) << visible(since);
    }
    session.type("c\r");
    EXPECT_EQ(session.screen().row_trimmed(3), "Assign a 2 digit passkey consisting of 1s and 0s.");
    session.signal(SIGTERM);
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + SIGTERM));
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
  }
}

// A shell gives the terminal its own modes back when a job stops, also after
// a SIGSTOP that the program never saw coming. Once continued, the program
// must be in raw mode again, or keys would wait for Enter and be echoed.
TEST(TerminalSignal, ContinueAfterTheShellResetTheModesTakesRawModeAgain) {
  PtySession session(25, 80);
  in_the_passphrase(session);
  session.signal(SIGSTOP);
  ASSERT_TRUE(wait_until_stopped(session.pid()));
  ASSERT_EQ(tcsetattr(session.terminal(), TCSANOW, &session.modes_before()), 0);
  session.signal(SIGCONT);
  ASSERT_TRUE(session.wait_until_idle());
  const termios modes = session.modes_now();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u) << describe_terminal_modes(modes);
  session.type("c\r");
  EXPECT_EQ(session.screen().row_trimmed(3), "Assign a 2 digit passkey consisting of 1s and 0s.")
      << session.screen().dump();
  session.signal(SIGTERM);
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + SIGTERM));
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

// "slow" in a scratch directory: a named pipe held open for writing and not
// written to, so that reading it as a source file waits.
class WaitingSourceFile {
 public:
  WaitingSourceFile() {
    const std::string fifo = directory_.file("slow");
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    writer_ = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(writer_, 0);
  }
  ~WaitingSourceFile() { end(); }
  WaitingSourceFile(const WaitingSourceFile&) = delete;
  WaitingSourceFile& operator=(const WaitingSourceFile&) = delete;

  const TempDir& directory() const { return directory_; }
  // Writes `bytes`, then closes the writer: the source file ends.
  void end(std::string_view bytes = "") {
    if (writer_ < 0) return;
    EXPECT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(writer_);
    writer_ = -1;
  }

 private:
  TempDir directory_;
  int writer_ = -1;
};

// A source file that is a pipe with a writer that never writes: the read
// waits, and a terminating signal must still end the run cleanly.
TEST(TerminalEnd, TerminatingSignalWhileAFileReadWaits) {
  for (const int signo : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signo);
    WaitingSourceFile source;
    PtySession session(25, 80, &source.directory());
    ASSERT_TRUE(session.wait_until_idle());
    session.type("1\r");
    session.type("y\r");
    session.type("slow\r");  // now blocked reading the pipe
    session.signal(signo);
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + signo));
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
  }
}

// Once it has taken the Enter that names an endless device, the program
// reads it for ever: it has left its key wait and does not wait again.
bool wait_until_reading(PtySession& session) {
  return wait_until([&] { return session.reported_wait() == '\0'; });
}

// An endless device as the source never makes the read wait, so no signal
// interrupts it: the reading itself must notice a terminating signal.
TEST(TerminalEnd, TerminatingSignalWhileReadingAnEndlessDevice) {
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  session.type("1\r");
  session.type("y\r");
  session.send("/dev/zero\r");
  ASSERT_TRUE(wait_until_reading(session));
  session.signal(SIGTERM);
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + SIGTERM));
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

// An abort or a fault ends the program by that very signal, so that the
// shell sees it, but only after the terminal is given back: its modes, the
// scroll region, the cursor's shape, and the cursor on a fresh line.
TEST(TerminalEnd, FatalSignalGivesTheTerminalBackAndDiesByIt) {
  for (const int signo : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    SCOPED_TRACE(strsignal(signo));
    PtySession session(25, 80, nullptr, {.terminal_setup = "\x1b[2 q"});  // a steady block
    in_the_passphrase(session);
    session.type("\x1b[2~");  // Ins: the insert mode's bar cursor
    ASSERT_EQ(session.screen().cursor_shape(), VtermCursorShape::Bar);
    session.signal(signo);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(signo));
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()))
        << describe_terminal_modes(session.modes_now());
    // The reset follows the last frame, and moves to the row below it.
    EXPECT_TRUE(session.output().ends_with("\x1b[6 q\x1b[r\x1b[3H\x1b[2 q\x1b[?2004l\x1b[?1l\x1b>"))
        << visible(session.output().substr(session.output().size() - 40));
    EXPECT_EQ(session.screen().cursor_shape(), VtermCursorShape::Block);
    EXPECT_FALSE(session.screen().cursor_blinking());
    EXPECT_EQ(session.screen().cursor_row(), 3);
    EXPECT_EQ(session.screen().cursor_column(), 1);
  }
}

// mero with standard input from `input`, standard output and error to
// `output`; its waits reported on `waits` when given.
pid_t start_on_pipes(int input, int output, const TempDir& directory,
                     WaitReport* waits = nullptr) {
  ChildSetup setup;
  setup.input = input;
  setup.output = output;
  setup.errors = output;
  setup.directory = directory.path();
  if (waits != nullptr) setup.wait_report = waits->program_end();
  const pid_t pid = start_program(setup);
  if (waits != nullptr) waits->close_program_end();
  return pid;
}

// A save beyond the file-size limit is a full disk, not a death by SIGXFSZ,
// and the run ends with its report and status; a closed output pipe gives
// EPIPE, not a death by SIGPIPE: the run ends at once, with the status that
// SIGPIPE would give and nothing saved.
TEST(TerminalEnd, FileSizeLimitAndAClosedOutputAreNoDeath) {
  {
    TempDir directory;
    RunResult run;
    {
      FileSizeLimit limit(4);
      RunOptions options;
      options.directory = &directory;
      run = run_program("1\nn\nhello\nsecret\n1\ny\nout.txt\n", options);
    }
    EXPECT_EQ(run.status, ExitStatus::exited(1));
    EXPECT_NE(run.output.find("Save to file? Y/N\n? y\nEnter filename.\nout.txt\n\r\nDisk full in "),
              std::string::npos)
        << visible(run.output);
    // The new file that did not fit is taken away again.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
  }
  {
    TempDir directory;
    Pipe in;
    Pipe out;
    // All of the input is waiting before the program starts, as it may end
    // before it reads any.
    in.write("1\nn\nhello\nsecret\n1\ny\nout.txt\n");
    in.close_write_end();
    out.close_read_end();  // nobody reads what it writes
    const pid_t pid = start_on_pipes(in.read_end(), out.write_end(), directory);
    in.close_read_end();
    out.close_write_end();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(ExitStatus::from_wait_status(status), ExitStatus::exited(141));
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
  }
}

// Ends a break: "*Break*" behind what was shown, the key wait, status 130,
// the terminal's modes as before.
void expect_a_break(PtySession& session) {
  ASSERT_TRUE(session.wait_until_idle()) << session.screen().dump();
  EXPECT_NE(session.output().find("*Break*"), std::string::npos) << session.screen().dump();
  EXPECT_NE(session.output().find("Hit any key to return to system"), std::string::npos);
  session.send(" ");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(130));
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
}

// A source file that never ends (an endless device) or never comes (a pipe
// whose writer does not write): Ctrl-C and SIGINT break the read as they
// break a line input.
TEST(FileWait, CtrlCAndSigintBreakAReadThatWaitsOrRunsLong) {
  const struct {
    const char* name;
    bool endless;      // /dev/zero, else a pipe without data
    const char* keys;  // typed to break; null: SIGINT instead
  } cases[] = {
      {"endless device, Ctrl-C", true, "\x03"},
      {"endless device, SIGINT", true, nullptr},
      {"waiting pipe, Ctrl-C", false, "\x03"},
      {"waiting pipe, SIGINT", false, nullptr},
      {"waiting pipe, keys and then Ctrl-C", false, "abc\x03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WaitingSourceFile source;
    PtySession session(25, 80, &source.directory());
    ASSERT_TRUE(session.wait_until_idle());
    session.type("1\r");
    session.type("y\r");
    if (c.endless) {
      session.send("/dev/zero\r");
      ASSERT_TRUE(wait_until_reading(session));
    } else {
      session.type("slow\r");
    }
    if (c.keys != nullptr) {
      session.send(c.keys);
    } else {
      session.signal(SIGINT);
    }
    expect_a_break(session);
  }
}

// Keys typed while a file read waits are the answers to the questions that
// follow it, in order.
TEST(FileWait, KeysTypedWhileAReadWaitsStayQueued) {
  WaitingSourceFile source;
  PtySession session(25, 80, &source.directory());
  ASSERT_TRUE(session.wait_until_idle());
  session.type("1\r");
  session.type("y\r");
  session.type("slow\r");
  session.type("secret\r");  // typed ahead: the passphrase
  source.end("hello");
  ASSERT_TRUE(session.wait_until_idle());
  EXPECT_TRUE(screen_shows(session.screen(),
                           {"Assign a passphrase to your text (letters, spaces, .!?)", "******",
                            "Assign a 5 digit passkey consisting of 1s and 0s."}))
      << session.screen().dump();
  session.type("1\r");
  EXPECT_EQ(session.screen().row_trimmed(1), "11ge'") << session.screen().dump();
  session.signal(SIGTERM);
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(128 + SIGTERM));
}

// A save into a pipe whose reader takes nothing: the write waits, and a
// break or a terminating signal still ends the run.
TEST(FileWait, AWriteThatWaitsIsBrokenOrEnded) {
  const struct {
    const char* name;
    const char* keys;  // null: `signal` instead
    int signal;
    ExitStatus status;
  } cases[] = {
      {"Ctrl-C", "\x03", 0, ExitStatus::exited(130)},
      {"SIGINT", nullptr, SIGINT, ExitStatus::exited(130)},
      {"SIGTERM", nullptr, SIGTERM, ExitStatus::exited(128 + SIGTERM)},
      {"SIGHUP", nullptr, SIGHUP, ExitStatus::exited(128 + SIGHUP)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    directory.write("big.txt", std::string(6000, 'a'));
    const std::string fifo = directory.file("out");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
    PtySession session(25, 80, &directory);
    ASSERT_TRUE(session.wait_until_idle());
    for (const char* line : {"1\r", "y\r", "big.txt\r", "secret\r", "1\r", "y\r", "out\r"}) {
      session.type(line);  // the last one waits in the save
    }
    EXPECT_EQ(session.reported_wait(), 'f') << "the save does not wait";
    if (c.keys != nullptr) {
      session.send(c.keys);
    } else {
      session.signal(c.signal);
    }
    if (c.status == ExitStatus::exited(130)) {
      expect_a_break(session);
    } else {
      EXPECT_EQ(session.wait_exit(), c.status);
      EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
    }
    close(reader);
  }
}

// Standard output that takes nothing more (a pipe nobody reads, a terminal
// whose output is suspended): a terminating signal still ends the run at
// once with its status, and SIGINT breaks it at once; the terminal gets its
// modes back.
TEST(BlockedOutput, ATerminatingSignalOrABreakEndsTheRun) {
  const struct {
    const char* name;
    bool terminal;  // a suspended terminal, else a full pipe
    int signal;
    ExitStatus status;
  } cases[] = {
      {"full pipe, SIGTERM", false, SIGTERM, ExitStatus::exited(128 + SIGTERM)},
      {"full pipe, SIGHUP", false, SIGHUP, ExitStatus::exited(128 + SIGHUP)},
      {"full pipe, SIGQUIT", false, SIGQUIT, ExitStatus::exited(128 + SIGQUIT)},
      {"full pipe, SIGINT", false, SIGINT, ExitStatus::exited(130)},
      {"suspended terminal, SIGTERM", true, SIGTERM, ExitStatus::exited(128 + SIGTERM)},
      {"suspended terminal, SIGHUP", true, SIGHUP, ExitStatus::exited(128 + SIGHUP)},
      {"suspended terminal, SIGINT", true, SIGINT, ExitStatus::exited(130)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.terminal) {
      PtySession session(25, 80);
      in_the_passphrase(session);
      ASSERT_EQ(tcflow(session.terminal(), TCOOFF), 0);
      session.send("cdefgh");  // their echo cannot go out
      ASSERT_TRUE(wait_until([&] { return session.sleeps_in('o'); }))
          << "the echo did not wait for the terminal";
      session.signal(c.signal);
      if (c.signal == SIGINT) {
        // The break's own key wait, with the output still suspended.
        ASSERT_TRUE(wait_until([&] { return session.sleeps_in('k'); }))
            << "the break did not come to its key wait";
        session.send(" ");
      }
      EXPECT_EQ(session.wait_exit(), c.status);
      EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
      tcflow(session.terminal(), TCOON);
      continue;
    }
    TempDir directory;
    directory.write("big.txt", std::string(6000, 'a'));
    Pipe in;
    Pipe out;
    ASSERT_EQ(fcntl(out.read_end(), F_SETPIPE_SZ, 4096), 4096);
    WaitReport waits;
    const pid_t pid = start_on_pipes(in.read_end(), out.write_end(), directory, &waits);
    in.close_read_end();
    out.close_write_end();
    ASSERT_TRUE(wait_until([&] { return waits.read(), waits.wait() == 'k'; }));  // the first question
    const std::string input = "1\ny\nbig.txt\nsecret\n1\n";  // a result of 6000 bytes
    in.write(input);
    ASSERT_TRUE(wait_until([&] { return sleeps_in(waits, pid, 'o'); }))
        << "the result did not wait for the pipe";
    kill(pid, c.signal);
    int status = 0;
    if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running after the signal";
    }
    EXPECT_EQ(ExitStatus::from_wait_status(status), c.status);
    in.close_write_end();
    out.close_read_end();
  }
}

}  // namespace
}  // namespace mero

// The filter asking for its secrets on the controlling terminal: the
// dialogue's questions, one line each at the cursor, the answer masked and
// edited with the line editor's keys, refusals asked again, the terminal's
// modes as found after each answer, Ctrl-C and SIGTERM ending it cleanly.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cipher/transform.h"
#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty.h"
#include "support/run_program.h"
#include "support/vterm_screen.h"
#include "support/wait_until.h"

namespace mero {
namespace {

termios modes_of(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  return modes;
}

// mero -e or -d with standard input from a file, standard output to a file
// and the pty as its controlling terminal only.
class PromptRun {
 public:
  PromptRun(std::vector<std::string> arguments, const std::string& input,
            std::vector<std::pair<int, int>> descriptors = {}, int columns = 80)
      : pty_(25, columns), before_(modes_of(pty_.slave())) {
    directory_.write("in", input);
    const int in = open(directory_.file("in").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(directory_.file("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ChildSetup setup;
    setup.input = in;
    setup.output = out;
    setup.errors = errors_.write_end();
    setup.directory = directory_.path();
    setup.controlling_terminal = pty_.slave();
    setup.arguments = std::move(arguments);
    setup.wait_report = waits_.program_end();
    pid_ = start_program(setup, {std::move(descriptors), false});
    waits_.close_program_end();
    close(in);
    close(out);
    errors_.close_write_end();
    fcntl(pty_.master(), F_SETFL, fcntl(pty_.master(), F_GETFL) | O_NONBLOCK);
  }
  ~PromptRun() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Waits until the terminal has shown `text` `times` times in all, and the
  // program waits for a key.
  void wait_for(const std::string& text, int times = 1) {
    const bool shown = wait_until([&] {
      read_terminal();
      int count = 0;
      for (std::size_t at = seen_.find(text); at != std::string::npos;
           at = seen_.find(text, at + 1)) {
        ++count;
      }
      return count >= times && sleeps_in('k');
    });
    ASSERT_TRUE(shown) << "waiting for " << text << " in " << visible(seen_);
  }
  void type(std::string_view keys) { pty_.type(keys); }
  void signal(int signo) { kill(pid_, signo); }

  ExitStatus wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    read_terminal();
    return ExitStatus::from_wait_status(status);
  }

  const std::string& terminal() const { return seen_; }
  // What a terminal of `rows` x `columns` shows after all the output so far.
  std::unique_ptr<VtermScreen> screen(int rows, int columns) {
    read_terminal();
    auto screen = std::make_unique<VtermScreen>(rows, columns);
    screen->feed(seen_);
    return screen;
  }
  std::string output() const { return directory_.read("out"); }
  std::string errors() const { return errors_.read_all(); }
  bool modes_as_found() const { return same_terminal_modes(before_, modes_of(pty_.slave())); }
  // Whether the program is asleep in a wait of that kind ('k' a key, 'f' a
  // descriptor with nothing to read yet).
  bool sleeps_in(char wait) { return mero::sleeps_in(waits_, pid_, wait); }

 private:
  void read_terminal() {
    char buffer[4096];
    for (ssize_t got; (got = read(pty_.master(), buffer, sizeof buffer)) > 0;) {
      seen_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  Pty pty_;
  WaitReport waits_;
  TempDir directory_;
  Pipe errors_;
  termios before_;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string seen_;
};

const std::string kPassphraseQuestion = "Assign a passphrase to your text (letters, spaces, .!?)";
const std::string kBadPasskey = "Your passkey must consist only of 1s and 0s. For example: 1101";

TEST(FilterPrompt, AsksAsAPasswordPromptDoes) {
  PromptRun run({"-e"}, "hello world\nsecond\n");
  run.wait_for(kPassphraseQuestion + "\r\n");
  EXPECT_FALSE(run.modes_as_found()) << "the answer is read with echo off";
  // A typo taken back with Backspace, and a move to the start and back.
  run.type("Sx\x7f" "ecre\x1b[H\x1b[Ft\r");
  run.wait_for("Assign a 5 digit passkey consisting of 1s and 0s.\r\n");
  run.type("12\r");
  run.wait_for(kBadPasskey + "\r\n");
  run.wait_for("Assign a 5 digit passkey consisting of 1s and 0s.\r\n", 2);
  run.type("1101\r");
  EXPECT_EQ(run.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(run.output(), encode_text(Text("hello world"), Text("Secret"), Text("1101")).str() +
                              "\n" +
                              encode_text(Text("second"), Text("Secret"), Text("1101")).str() +
                              "\n");
  EXPECT_EQ(run.errors(), "");
  EXPECT_TRUE(run.modes_as_found());
  const std::string& shown = run.terminal();
  EXPECT_NE(shown.find("******"), std::string::npos) << visible(shown);
  for (const char* secret : {"Secret", "ecre", "Sx"}) {
    EXPECT_EQ(shown.find(secret), std::string::npos) << secret << " in " << visible(shown);
  }
  // No screen: no clear, no home, no alternate screen, no scroll region.
  for (const char* drawing : {"\x1b[2J", "\x1b[H", "\x1b[?1049", "\x1b[1;"}) {
    EXPECT_EQ(shown.find(drawing), std::string::npos) << visible(shown);
  }
}

// On a narrow terminal a long answer wraps; its stars still follow the
// edits, and the cursor stands where the editor has it.
TEST(FilterPrompt, ALongAnswerWrapsAndStillFollowsTheEdits) {
  PromptRun run({"-d"}, "x\n", {}, 20);
  // The question takes rows 1 and 2, the answer starts on row 3.
  run.wait_for("Enter the passphrase.\r\n");
  const auto shows = [&](const std::vector<std::string>& rows, int cursor_row, int cursor_column) {
    return wait_until([&] {
      const auto screen = run.screen(25, 20);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (screen->row_trimmed(static_cast<int>(i) + 3) != rows[i]) return false;
      }
      return screen->cursor_row() == cursor_row && screen->cursor_column() == cursor_column;
    });
  };
  const std::string twenty(20, '*');
  run.type(std::string(45, 'a'));
  EXPECT_TRUE(shows({twenty, twenty, "*****"}, 5, 6)) << visible(run.terminal());
  // Back over the wraps: from three rows of stars to one.
  run.type(std::string(30, '\x7f'));
  EXPECT_TRUE(shows({std::string(15, '*'), "", ""}, 3, 16)) << visible(run.terminal());
  run.type("\x1b[H");  // Home
  EXPECT_TRUE(shows({std::string(15, '*')}, 3, 1)) << visible(run.terminal());
  run.type("\x1b[F\r");  // End, Enter
  run.wait_for("Enter the passkey.\r\n");
  run.type("1\r");
  EXPECT_EQ(run.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(run.output(),
            decode_text(Text("x"), Text(std::string(15, 'a')), Text("1")).str() + "\n");
}

TEST(FilterPrompt, DecodingAsksTheDecodeQuestions) {
  PromptRun run({"-d"}, "a=b\n");
  run.wait_for("Enter the passphrase.\r\n");
  run.type("\r");  // decoding takes the empty passphrase
  run.wait_for("Enter the passkey.\r\n");
  run.type("\r");
  run.wait_for(kBadPasskey + "\r\n");
  run.wait_for("Enter the passkey.\r\n", 2);
  run.type("1\r");
  EXPECT_EQ(run.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(run.output(), "a b\n");
  EXPECT_TRUE(run.modes_as_found());
}

TEST(FilterPrompt, AWeakPassphraseIsAskedAgain) {
  PromptRun run({"-e"}, "hi\n");
  run.wait_for(kPassphraseQuestion + "\r\n");
  run.type("123\r");
  run.wait_for("Your passphrase must contain a letter, a space or one of .!?\r\n");
  run.wait_for(kPassphraseQuestion + "\r\n", 2);
  run.type("ok\r");
  run.wait_for("Assign a 1 digit passkey consisting of 1s and 0s.\r\n");
  run.type("0\r");
  EXPECT_EQ(run.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(run.output(), encode_text(Text("hi"), Text("ok"), Text("0")).str() + "\n");
}

// Between the answers the terminal is as found: here the passkey comes from
// a pipe that has nothing yet.
TEST(FilterPrompt, ModesAreRestoredAfterEachAnswer) {
  Pipe passkey;
  PromptRun run({"-e", "--passkey-fd=3"}, "hi\n", {{3, passkey.read_end()}});
  run.wait_for(kPassphraseQuestion + "\r\n");
  run.type("word\r");
  ASSERT_TRUE(wait_until([&] { return run.sleeps_in('f') && run.modes_as_found(); }));
  passkey.write("1\n");
  passkey.close_write_end();
  EXPECT_EQ(run.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(run.output(), encode_text(Text("hi"), Text("word"), Text("1")).str() + "\n");
}

TEST(FilterPrompt, CtrlCAndSignalsEndItWithTheModesAsFound) {
  const struct {
    const char* name;
    int signo;  // 0: Ctrl-C typed
    ExitStatus status;
  } cases[] = {
      {"Ctrl-C typed", 0, ExitStatus::exited(130)},
      {"SIGINT", SIGINT, ExitStatus::exited(130)},
      {"SIGTERM", SIGTERM, ExitStatus::exited(128 + SIGTERM)},
      {"SIGHUP", SIGHUP, ExitStatus::exited(128 + SIGHUP)},
      {"SIGQUIT", SIGQUIT, ExitStatus::exited(128 + SIGQUIT)},
      {"SIGUSR1", SIGUSR1, ExitStatus::exited(128 + SIGUSR1)},
      {"SIGPWR", SIGPWR, ExitStatus::exited(128 + SIGPWR)},
      {"a real-time signal", SIGRTMIN, ExitStatus::exited(128 + SIGRTMIN)},
      {"SIGSEGV", SIGSEGV, ExitStatus::killed_by(SIGSEGV)},
      {"SIGABRT", SIGABRT, ExitStatus::killed_by(SIGABRT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PromptRun run({"-e"}, "hi\n");
    run.wait_for(kPassphraseQuestion + "\r\n");
    run.type("sec");
    if (c.signo == 0) {
      run.type("\x03");
    } else {
      ASSERT_TRUE(wait_until([&] { return run.sleeps_in('k'); }));
      run.signal(c.signo);
    }
    EXPECT_EQ(run.wait_exit(), c.status);
    EXPECT_EQ(run.output(), "");
    EXPECT_TRUE(run.modes_as_found());
  }
}

}  // namespace
}  // namespace mero

// How a run starts and ends on its host: closed standard descriptors, the
// size of the terminal, and where every end leaves the terminal's cursor.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty_session.h"
#include "support/run_program.h"
#include "support/sanitizer.h"

namespace mero {
namespace {

using Clock = std::chrono::steady_clock;

std::string link_of(pid_t pid, int fd) {
  char target[256];
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool wait_until(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// mero started with some of its standard descriptors closed, the others on
// pipes; the input is written only once the program waits for it, so that
// the test can look at its descriptors first.
struct ClosedRun {
  std::string output;
  ExitStatus status;
  std::vector<std::string> links;  // of 0, 1, 2 while it waited; empty if it never did
};

ClosedRun run_with_closed(const std::vector<int>& closed, const std::string& input,
                          const TempDir& directory, rlim_t max_files = RLIM_INFINITY) {
  Pipe in;
  Pipe out;
  const auto is_closed = [&](int fd) {
    return std::find(closed.begin(), closed.end(), fd) != closed.end();
  };
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in.read_end(), 0);
    dup2(out.write_end(), 1);
    dup2(out.write_end(), 2);
    for (const int fd : closed) close(fd);
    close_range(3, ~0U, 0);
    if (max_files != RLIM_INFINITY) {
      const rlimit limit{max_files, max_files};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (chdir(directory.path().c_str()) == 0) {
      char* const argv[] = {const_cast<char*>("mero"), nullptr};
      char* const envp[] = {const_cast<char*>("TERM=xterm-256color"), nullptr};
      execve(MERO_BINARY, argv, envp);
    }
    _exit(127);
  }
  in.close_read_end();
  out.close_write_end();
  ClosedRun run;
  if (!is_closed(0)) {
    if (wait_until([&] { return waits_for_input(pid); })) {
      for (int fd = 0; fd <= 2; ++fd) run.links.push_back(link_of(pid, fd));
    }
    in.write(input);
  }
  in.close_write_end();
  run.output = out.read_all();
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = ExitStatus::from_wait_status(status);
  return run;
}

// A closed descriptor 0, 1 or 2 is opened on /dev/null before the run opens
// anything, so neither the signal pipe nor a file takes its place; a closed
// standard input is an input that has ended.
TEST(ClosedDescriptors, AreOpenedOnDevNull) {
  const std::string save = "1\nn\nhello\nsecret\n1\ny\nout.txt\n";
  const struct {
    const char* name;
    std::vector<int> closed;
    ExitStatus status;
    const char* output_has;  // null: nothing to look for
  } cases[] = {
      {"standard input", {0}, ExitStatus::exited(1), "Input past end of file"},
      {"standard output", {1}, ExitStatus::exited(0), nullptr},
      {"standard error", {2}, ExitStatus::exited(0), "Enter filename."},
      {"all three", {0, 1, 2}, ExitStatus::exited(1), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    const ClosedRun run = run_with_closed(c.closed, save, directory);
    EXPECT_EQ(run.status, c.status) << visible(run.output);
    if (c.output_has != nullptr) {
      EXPECT_NE(run.output.find(c.output_has), std::string::npos) << visible(run.output);
    }
    if (c.closed != std::vector<int>{0} && c.closed.size() < 3) {
      ASSERT_EQ(run.links.size(), 3u) << "the program never waited for input";
      for (const int fd : c.closed) EXPECT_EQ(run.links[fd], "/dev/null") << "descriptor " << fd;
      EXPECT_EQ(directory.read("out.txt"), "11ge'\r\n");
    }
  }
}

// A run that cannot make its signal pipe does not start without its
// signals: it says why and ends.
TEST(StartRefused, NoRoomForTheSignalPipe) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers' own checks need the descriptors that the limit takes away";
  }
  TempDir directory;
  const ClosedRun run = run_with_closed({0}, "", directory, 4);
  EXPECT_EQ(run.status, ExitStatus::exited(1));
  EXPECT_EQ(run.output, "mero: cannot create the signal pipe: Too many open files\n");
}

// On a terminal the console is exactly the terminal's size; one smaller than
// the smallest the dialogue works in is refused before anything is drawn.
TEST(TerminalSize, TooSmallIsRefusedAndTheSmallestWorks) {
  const std::string refusal = "mero: the terminal is too small (at least 20x5 is needed)\r\n";
  const struct {
    int rows;
    int columns;
    bool refused;
  } cases[] = {
      {25, 19, true}, {4, 80, true}, {1, 1, true}, {5, 20, false}, {60, 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    PtySession session(c.rows, c.columns);
    if (c.refused) {
      EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
      EXPECT_EQ(session.output(), refusal);
      EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
      continue;
    }
    ASSERT_TRUE(session.wait_until_idle());
    for (const char* line : {"1\r", "n\r", "hello\r", "secret\r", "1\r"}) {
      session.send(line);
      ASSERT_TRUE(session.wait_until_idle()) << session.screen().dump();
    }
    // The result shows, and nothing ever reached the terminal's last row.
    EXPECT_TRUE(screen_shows(session.screen(), {"11ge'", "", "Save to file? Y/N", "?"}))
        << session.screen().dump();
    session.send("n\r");
    ASSERT_TRUE(session.wait_until_idle());
    session.send(" ");
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
    EXPECT_EQ(session.screen().row_trimmed(c.rows), "") << session.screen().dump();
  }
}

// The cursor at column 1 of a row that, like every row below it, is blank:
// where a shell's prompt can follow.
testing::AssertionResult on_a_fresh_line(const VtermScreen& screen, int rows) {
  bool blank = screen.cursor_column() == 1;
  for (int row = screen.cursor_row(); row <= rows; ++row)
    blank = blank && screen.row_trimmed(row).empty();
  if (blank) return testing::AssertionSuccess();
  return testing::AssertionFailure() << screen.dump();
}

// However a run on a terminal ends, the cursor ends up at the start of a line
// below everything the program showed.
TEST(TerminalEnd, CursorOnAFreshLineAfterEveryEnd) {
  const struct {
    const char* name;
    const char* keys;      // typed at the passphrase question, before `signal`
    int signal;            // 0 for none
    const char* last_key;  // answers the last key wait; null for none
    ExitStatus status;
  } cases[] = {
      {"normal end", "c\r1\rn\r", 0, " ", ExitStatus::exited(0)},
      {"break", "\x03", 0, " ", ExitStatus::exited(130)},
      {"SIGTERM behind a typed word", "", SIGTERM, nullptr, ExitStatus::exited(128 + SIGTERM)},
      {"SIGHUP behind a typed word", "", SIGHUP, nullptr, ExitStatus::exited(128 + SIGHUP)},
      {"SIGQUIT in the middle of the line", "\x1b[D", SIGQUIT, nullptr,
       ExitStatus::exited(128 + SIGQUIT)},
      {"SIGTERM at the key wait after a break", "\x03", SIGTERM, nullptr,
       ExitStatus::exited(128 + SIGTERM)},
      {"SIGTERM at the last key wait", "c\r1\rn\r", SIGTERM, nullptr,
       ExitStatus::exited(128 + SIGTERM)},
      {"SIGABRT behind a typed word", "", SIGABRT, nullptr, ExitStatus::killed_by(SIGABRT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(25, 80);
    ASSERT_TRUE(session.wait_until_idle());
    for (const char* line : {"1\r", "n\r", "hello\r", "ab"}) {
      session.send(line);
      ASSERT_TRUE(session.wait_until_idle());
    }
    if (*c.keys != '\0') {
      session.send(c.keys);
      ASSERT_TRUE(session.wait_until_idle());
    }
    if (c.signal != 0) session.signal(c.signal);
    if (c.last_key != nullptr) session.send(c.last_key);
    EXPECT_EQ(session.wait_exit(), c.status);
    EXPECT_TRUE(on_a_fresh_line(session.screen(), 25));
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
  }
}

}  // namespace
}  // namespace mero

// How a run starts on its host: closed standard descriptors, a descriptor
// limit too low for the signal pipe, and the size of the terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty_session.h"
#include "support/run_program.h"
#include "support/sanitizer.h"
#include "support/terminal_size.h"
#include "support/wait_until.h"
#include "support/write_bytes.h"

namespace mero {
namespace {

// What descriptor `fd` of process `pid` names; empty when it cannot be read.
std::string link_of(pid_t pid, int fd) {
  char target[256];
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// mero is not dumpable: only root may read where its descriptors lead.
constexpr const char* kLinksHidden =
    "only root may see where the descriptors of a program that is not dumpable lead";

// mero started with some of its standard descriptors closed, the others on
// pipes; the input is written only once the program waits for it, so that
// the test can look at its descriptors first.
struct ClosedRun {
  std::string output;
  ExitStatus status;
  std::vector<std::string> links;  // of 0, 1, 2 while it waited; empty if it never did
  bool links_hidden = false;       // they could not be read
};

ClosedRun run_with_closed(const std::vector<int>& closed, const std::string& input,
                          const TempDir& directory, rlim_t max_files = RLIM_INFINITY) {
  Pipe in;
  Pipe out;
  const auto is_closed = [&](int fd) {
    return std::find(closed.begin(), closed.end(), fd) != closed.end();
  };
  // Without a standard input nothing is waited for.
  const bool reported = !is_closed(0);
  WaitReport waits;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in.read_end(), 0);
    dup2(out.write_end(), 1);
    dup2(out.write_end(), 2);
    // dup2 onto itself would keep the close-on-exec flag.
    if (reported && waits.program_end() == WaitReport::kProgramFd) {
      fcntl(WaitReport::kProgramFd, F_SETFD, 0);
    } else if (reported) {
      dup2(waits.program_end(), WaitReport::kProgramFd);
    }
    for (const int fd : closed) close(fd);
    if (reported) {
      close_range(3, WaitReport::kProgramFd - 1, 0);
      close_range(WaitReport::kProgramFd + 1, ~0U, 0);
    } else {
      close_range(3, ~0U, 0);
    }
    if (max_files != RLIM_INFINITY) {
      const rlimit limit{max_files, max_files};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (chdir(directory.path().c_str()) == 0) {
      char* const argv[] = {const_cast<char*>("mero"), nullptr};
      char* const envp[] = {const_cast<char*>("TERM=xterm-256color"),
                            const_cast<char*>(reported ? WaitReport::kEnvironment : nullptr),
                            nullptr};
      execve(MERO_BINARY, argv, envp);
    }
    _exit(127);
  }
  in.close_read_end();
  out.close_write_end();
  waits.close_program_end();
  ClosedRun run;
  if (reported) {
    if (wait_until([&] { return waits.read(), waits.wait() == 'k'; })) {
      for (int fd = 0; fd <= 2; ++fd) run.links.push_back(link_of(pid, fd));
      run.links_hidden = run.links[0].empty();
    }
    in.write(input);
  }
  in.close_write_end();
  run.output = out.read_all();
  run.status = wait_for_exit(pid);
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
  bool links_hidden = false;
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
      links_hidden = links_hidden || run.links_hidden;
      for (const int fd : c.closed) {
        if (!run.links_hidden) {
          EXPECT_EQ(run.links[fd], "/dev/null") << "descriptor " << fd;
        }
      }
      EXPECT_EQ(directory.read("out.txt"), "11ge'\r\n");
    }
  }
  if (links_hidden) GTEST_SKIP() << "the runs ended as they should; " << kLinksHidden;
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

// A terminal emulator's pseudo-terminal may report 0x0 until its window is
// mapped, and set the size a moment later: the run waits for it and takes
// it. One that gets no size in time runs at 80x25.
TEST(TerminalSize, ZeroAtStartTakesTheSizeSetAMomentLater) {
  const std::string line = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567";
  const struct {
    const char* name;
    Size size;  // set while it waits; 0x0: never set
    std::vector<std::string> rows;  // the typed line
    Size shown;                      // the screen it is seen on
  } cases[] = {
      {"resized while it waits", {17, 58}, {line.substr(0, 58), line.substr(58)}, {17, 58}},
      {"never resized", {0, 0}, {line, ""}, {25, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyStart start;
    start.sized_later = true;
    PtySession session(c.shown.rows, c.shown.columns, nullptr, start);
    if (c.size.rows != 0) {
      ASSERT_TRUE(wait_until([&] { return session.sleeps_in('s'); }));
      session.resize(c.size.rows, c.size.columns);
    }
    ASSERT_TRUE(session.wait_until_idle());
    for (const char* keys : {"1\r", "n\r"}) ASSERT_TRUE(session.type(keys));
    ASSERT_TRUE(session.type(line));
    EXPECT_EQ(session.screen().row_trimmed(2), c.rows[0]) << session.screen().dump();
    EXPECT_EQ(session.screen().row_trimmed(3), c.rows[1]) << session.screen().dump();
  }
}

// The wait for the size can be broken: the signal ends the program there,
// with nothing drawn and the terminal's modes untouched.
TEST(TerminalSize, TheWaitForTheSizeIsBreakable) {
  for (const int signo : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signo));
    PtyStart start;
    start.sized_later = true;
    PtySession session(25, 80, nullptr, start);
    ASSERT_TRUE(wait_until([&] { return session.sleeps_in('s'); }));
    session.signal(signo);
    EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(signo));
    EXPECT_EQ(session.output(), "");
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
  }
}

// A resize repaints the whole screen, at the size the run started with:
// whatever another program wrote over it meanwhile is gone, on a terminal
// grown larger as on one made smaller.
TEST(TerminalSize, AResizeRepaintsTheScreen) {
  const struct {
    const char* name;
    Size size;
    int rows;  // compared from the top
  } cases[] = {
      {"larger", {30, 90}, 25},
      {"smaller", {12, 60}, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(25, 80);
    ASSERT_TRUE(session.wait_until_idle());
    for (const char* keys : {"1\r", "n\r", "hello"}) ASSERT_TRUE(session.type(keys));
    std::vector<std::string> shown;
    for (int row = 1; row <= c.rows; ++row) shown.push_back(session.screen().row_trimmed(row));
    ASSERT_EQ(shown[1], "hello");
    write_bytes(session.terminal(), "\x1b[H\x1b[2Jscribbled");
    ASSERT_TRUE(session.wait_until_idle());
    ASSERT_EQ(session.screen().row_trimmed(1), "scribbled") << session.screen().dump();
    session.resize(c.size.rows, c.size.columns);
    ASSERT_TRUE(session.wait_until_idle());
    for (int row = 1; row <= c.rows; ++row) {
      EXPECT_EQ(session.screen().row_trimmed(row), shown[static_cast<std::size_t>(row - 1)])
          << "row " << row << "\n" << session.screen().dump();
    }
  }
}

}  // namespace
}  // namespace mero

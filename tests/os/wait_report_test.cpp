#include "os/wait_report.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "os/posix_os.h"
#include "support/pipe.h"

namespace mero::os {
namespace {

// A socket pair: the program's end and the end a test reads the report from.
class ReportSocket {
 public:
  ReportSocket() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0);
    fcntl(ends_[1], F_SETFL, O_NONBLOCK);
  }
  ~ReportSocket() {
    close(ends_[0]);
    close_reader();
  }
  int program_end() const { return ends_[0]; }
  void close_reader() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }
  std::string received() const {
    char bytes[64];
    const ssize_t got = read(ends_[1], bytes, sizeof bytes);
    return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
  }

 private:
  int ends_[2] = {-1, -1};
};

PosixOs g_posix;

// The report as the environment's `value` names its socket (null: unset).
WaitReport report_on(const char* value) { return WaitReport(g_posix, wait_report_socket(value)); }

// A wait with no time limit on a pipe that has a byte: it ends at once.
void wait_on_ready_pipe(Os& os) {
  Pipe pipe;
  pipe.write("x");
  Watch fd{pipe.read_end(), kReadable};
  EXPECT_EQ(os.wait(Wait::Keys, &fd, 1, -1), 1);
}

// Only a socket the starting process passed on switches the report on: the
// program must never write into a file, a pipe or a standard stream that
// happens to carry the number.
TEST(WaitReport, OnlyAPassedSocketSwitchesItOn) {
  ReportSocket socket;
  Pipe pipe;
  const std::string socket_fd = std::to_string(socket.program_end());
  const std::string socket_and_more = socket_fd + "x";
  const std::string pipe_fd = std::to_string(pipe.write_end());
  const struct {
    const char* name;
    const char* value;
    const char* reported;
  } cases[] = {
      {"unset", nullptr, ""},
      {"not a number", "abc", ""},
      {"a number and more", socket_and_more.c_str(), ""},
      {"standard error", "2", ""},
      {"a pipe", pipe_fd.c_str(), ""},
      {"a closed descriptor", "999", ""},
      {"a socket", socket_fd.c_str(), "k."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WaitReport report = report_on(c.value);
    wait_on_ready_pipe(report);
    EXPECT_EQ(socket.received(), c.reported);
  }
  fcntl(pipe.read_end(), F_SETFL, O_NONBLOCK);
  char byte;
  EXPECT_EQ(read(pipe.read_end(), &byte, 1), -1) << "a report went into the pipe";
}

// A wait with a time limit (the short one after a lone Esc, a look at what
// has come) is no wait for the tests: the program is not done.
TEST(WaitReport, OnlyWaitsWithoutATimeLimitAreReported) {
  ReportSocket socket;
  WaitReport report = report_on(std::to_string(socket.program_end()).c_str());
  Pipe pipe;
  Watch fd{pipe.read_end(), kReadable};
  EXPECT_EQ(report.wait(Wait::Keys, &fd, 1, 0), 0);
  EXPECT_EQ(report.wait(Wait::File, &fd, 1, 1), 0);
  EXPECT_EQ(report.wait(Wait::None, &fd, 1, 1), 0);
  EXPECT_EQ(socket.received(), "");
  pipe.write("x");
  EXPECT_EQ(report.wait(Wait::Output, &fd, 1, -1), 1);
  EXPECT_EQ(socket.received(), "o.");
  char byte = 0;
  EXPECT_EQ(report.read(Wait::None, pipe.read_end(), &byte, 1), 1);
  EXPECT_EQ(socket.received(), "") << "a read that cannot block is no wait";
  EXPECT_EQ(report.write(Wait::Output, pipe.write_end(), "y", 1), 1);
  EXPECT_EQ(socket.received(), "o.") << "a write that may block is a wait";
}

// A reader that went away ends the report, without a SIGPIPE that would end
// the program.
TEST(WaitReport, AReaderGoneEndsItQuietly) {
  ReportSocket socket;
  WaitReport report = report_on(std::to_string(socket.program_end()).c_str());
  socket.close_reader();
  wait_on_ready_pipe(report);
  wait_on_ready_pipe(report);
}

}  // namespace
}  // namespace mero::os

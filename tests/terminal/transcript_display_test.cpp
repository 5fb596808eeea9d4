#include "terminal/transcript_display.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mero::terminal {
namespace {

// Each write() arrives as one message, so the writes can be told apart.
struct Writes {
  Writes() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Writes() {
    close(fds[0]);
    close(fds[1]);
  }
  std::vector<std::string> take() {
    std::vector<std::string> writes;
    char buffer[4096];
    for (ssize_t n; (n = recv(fds[0], buffer, sizeof buffer, 0)) >= 0;) {
      writes.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return writes;
  }
  int fds[2];
};

TEST(TranscriptDisplay, WritesPlainTextOncePerFlush) {
  Writes writes;
  TranscriptDisplay display(writes.fds[1]);
  display.text("Enter the text.");
  display.line_end();
  display.text(std::string("a\0b\x01\x1b[2J\x7f\x9b\xff~ ", 13));
  display.line_end();
  EXPECT_TRUE(writes.take().empty());
  display.flush();
  EXPECT_EQ(writes.take(),
            std::vector<std::string>{"Enter the text.\na b\u263A\u2190[2J\u2302\u00A2\u00A0~ \n"});
  display.flush();
  EXPECT_TRUE(writes.take().empty());
}

TEST(TranscriptDisplay, ReportBytesGoOutExactly) {
  Writes writes;
  {
    TranscriptDisplay display(writes.fds[1]);
    display.text("abc");
    display.bytes("\r\nFile not found in 0002:0010\r\n\x01\x1b");
  }  // the rest goes out at the end
  EXPECT_EQ(writes.take(),
            std::vector<std::string>{"abc\r\nFile not found in 0002:0010\r\n\x01\x1b"});
}

}  // namespace
}  // namespace mero::terminal

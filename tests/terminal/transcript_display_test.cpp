#include "terminal/transcript_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "support/write_recorder.h"

namespace mero::terminal {
namespace {

TEST(TranscriptDisplay, WritesPlainTextOncePerFlush) {
  WriteRecorder writes;
  TranscriptDisplay display(writes.fd());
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
  WriteRecorder writes;
  {
    TranscriptDisplay display(writes.fd());
    display.text("abc");
    display.bytes("\r\nFile not found in 0002:0010\r\n\x01\x1b");
  }  // the rest goes out at the end
  EXPECT_EQ(writes.take(),
            std::vector<std::string>{"abc\r\nFile not found in 0002:0010\r\n\x01\x1b"});
}

// On a file or a pipe, the first refused write ends the run, and nothing is
// written after it, not even at the end; elsewhere a refusal passes.
TEST(TranscriptDisplay, ARefusedWriteEndsTheRunOnce) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  for (const bool refusal_ends_run : {true, false}) {
    SCOPED_TRACE(refusal_ends_run);
    TranscriptDisplay display(full, "\n", refusal_ends_run);
    display.text("Enter the text.");
    if (refusal_ends_run) {
      try {
        display.flush();
        ADD_FAILURE() << "the refusal went by";
      } catch (const OutputFailed& refused) {
        EXPECT_EQ(refused.error, ENOSPC);
      }
    } else {
      display.flush();
    }
    EXPECT_EQ(display.refusal(), refusal_ends_run ? ENOSPC : 0);
    display.text("more");
    EXPECT_NO_THROW(display.flush());
  }
  close(full);
}

}  // namespace
}  // namespace mero::terminal

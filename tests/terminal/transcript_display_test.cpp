#include "terminal/transcript_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace mero::terminal

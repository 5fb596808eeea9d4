// mero with standard output on a file or a pipe that refuses the transcript:
// the run ends at once and says so, so that a script never takes a lost
// transcript for success; and a failure or a break is named on standard
// error too, the transcript unchanged.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/pipe.h"
#include "support/pty_session.h"
#include "support/report_location.h"
#include "support/run_program.h"

namespace mero {
namespace {

constexpr std::string_view kSaveAnswers = "1\nn\nhello\nsecret\n1\ny\nout.txt\n";

struct Ended {
  ExitStatus status;
  std::string errors;
};

// The program with `answers` waiting on standard input, standard output on
// `output`, standard error read to its end.
Ended run_with_output(std::string_view answers, int output, const TempDir& directory) {
  Pipe input;
  input.write(answers);
  input.close_write_end();
  Pipe errors;
  ChildSetup setup;
  setup.input = input.read_end();
  setup.output = output;
  setup.errors = errors.write_end();
  setup.directory = directory.path();
  const pid_t pid = start_program(setup);
  errors.close_write_end();
  Ended ended;
  ended.errors = errors.read_all();
  ended.status = wait_for_exit(pid);
  return ended;
}

// `mero < answers > /dev/full`: the first prompt cannot be written, and the
// run ends there, before it saves anything.
TEST(OutputErrors, AFullDiskEndsTheRunWithItsReason) {
  TempDir directory;
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  const Ended ended = run_with_output(kSaveAnswers, full, directory);
  close(full);
  EXPECT_EQ(ended.status, ExitStatus::exited(1));
  EXPECT_EQ(ended.errors, "mero: write error: No space left on device\n");
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// A reader that has gone, before the first write or after the first
// question: the run ends quietly, as a death by SIGPIPE would, and nothing
// after that write happens.
TEST(OutputErrors, AReaderThatHasGoneEndsTheRunQuietly) {
  for (const bool reads_the_first_question : {false, true}) {
    SCOPED_TRACE(reads_the_first_question ? "gone after the first question" : "gone at once");
    TempDir directory;
    Pipe output;
    Pipe input;
    Pipe errors;
    ChildSetup setup;
    setup.input = input.read_end();
    setup.output = output.write_end();
    setup.errors = errors.write_end();
    setup.directory = directory.path();
    // The answers come once the reader has gone; the program may have ended
    // by then, unless it reads the first question.
    if (!reads_the_first_question) {
      output.close_read_end();
      input.write(kSaveAnswers);
      input.close_write_end();
    }
    const pid_t pid = start_program(setup);
    output.close_write_end();
    input.close_read_end();
    errors.close_write_end();
    if (reads_the_first_question) {
      std::string shown;
      while (shown.find("? ") == std::string::npos) {
        pollfd ready{output.read_end(), POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 10000), 1) << shown;
        char bytes[256];
        const ssize_t count = read(output.read_end(), bytes, sizeof bytes);
        ASSERT_GT(count, 0) << shown;
        shown.append(bytes, static_cast<std::size_t>(count));
      }
      output.close_read_end();
      input.write(kSaveAnswers);
      input.close_write_end();
    }
    const std::string said = errors.read_all();
    EXPECT_EQ(wait_for_exit(pid), ExitStatus::exited(141));
    EXPECT_EQ(said, "");
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
  }
}

// On a file or a pipe, a failure or a break is named on standard error as
// well; the transcript keeps its report exactly.
TEST(OutputErrors, AFailureOrABreakIsNamedOnStandardError) {
  const struct {
    const char* what;
    const char* answers;
    const char* said;
    const char* transcript_end;
  } cases[] = {
      {"a missing file", "1\ny\nnone.txt\n", "mero: File not found\n", nullptr},
      {"the end of the input", "1\nn\n", "mero: Input past end of file\n", nullptr},
      {"a break", "1\nn\nhel\x03", "mero: *Break*\n", "\nhel*Break*\n"},
      {"a normal end", "1\nn\nhi\nsecret\n1\nn\nx", "", "Press any key to continue...\n"},
  };
  for (const bool to_a_file : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (to_a_file ? ", to a file" : ", to a pipe"));
      RunOptions options;
      options.output_to_file = to_a_file;
      const RunResult run = run_program(c.answers, options);
      EXPECT_EQ(run.errors, c.said);
      if (c.transcript_end != nullptr) {
        EXPECT_TRUE(run.output.ends_with(c.transcript_end)) << visible(run.output);
      } else {
        const std::string message(std::string_view(c.said).substr(6, std::strlen(c.said) - 7));
        EXPECT_NE(report_location(run.output, message), "") << visible(run.output);
        EXPECT_TRUE(run.output.ends_with("\r\n")) << visible(run.output);
      }
    }
  }
}

// On a terminal the report is on the screen, and standard error (the same
// terminal) gets no second copy.
TEST(OutputErrors, ATerminalIsToldOnlyOnItsScreen) {
  PtySession session(25, 80);
  for (const char* typed : {"1\r", "y\r", "none.txt\r"}) {
    ASSERT_TRUE(session.wait_until_idle()) << session.screen().dump();
    session.send(typed);
  }
  ASSERT_TRUE(session.wait_until_idle()) << session.screen().dump();
  session.send("x");
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(1));
  EXPECT_NE(session.output().find("File not found"), std::string::npos);
  EXPECT_EQ(session.output().find("mero:"), std::string::npos) << visible(session.output());
}

}  // namespace
}  // namespace mero

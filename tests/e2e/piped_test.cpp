// mero with standard input on a pipe and standard output not a terminal: the
// run leaves a plain transcript (LF line ends, secrets masked, no escape
// bytes) and ends with the right status.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/run_program.h"

namespace mero {
namespace {

// "hello world" encoded with the passphrase "secret" and the passkey "1".
constexpr std::string_view kHelloWorldEncoded = "11ge'9Z7Dg.";

// The transcript of an encode run of typed `text` with the passphrase
// "secret" and the passkey "1", up to the key wait; `result` is what it shows.
std::string encode_transcript(std::string_view text, std::string_view result) {
  return "Do you want to encode(1) or decode(2)?\n"
         "? 1\n"
         "Read from file? Y/N\n"
         "? n\n"
         "Please enter your text to encode (letters, spaces, .!?:')\n" +
         std::string(text) +
         "\n"
         "Assign a passphrase to your text (letters, spaces, .!?)\n"
         "******\n"
         "Assign a 5 digit passkey consisting of 1s and 0s.\n"
         "*\n" +
         std::string(result) +
         "\n"
         "\n"
         "Save to file? Y/N\n"
         "? n\n"
         "Press any key to continue...\n";
}

TEST(PipedRun, WholeDialoguesLeaveTheirTranscript) {
  const std::string hello_encoded(kHelloWorldEncoded);
  const struct {
    const char* name;
    std::string input;
    std::string transcript;
  } cases[] = {
      {"encode typed text", "1\nn\nhello world\nsecret\n1\nn\nx", encode_transcript("hello world", kHelloWorldEncoded)},
      {"decode typed text", "2\nn\n" + hello_encoded + "\nsecret\n1\nn\nx",
       "Do you want to encode(1) or decode(2)?\n"
       "? 2\n"
       "Read from file? Y/N\n"
       "? n\n"
       "Please enter your text to decode.\n" +
           hello_encoded +
           "\n"
           "Enter the passphrase.\n"
           "******\n"
           "Enter the passkey.\n"
           "*\n"
           "hello world\n"
           "\n"
           "Save to file? Y/N\n"
           "? n\n"
           "Press any key to continue...\n"},
      {"refused answer, refused empty passphrase, refused empty passkey",
       "1,2\n\nn\nhi\n\nP\n\n10\nN\n ",
       "Do you want to encode(1) or decode(2)?\n"
       "? 1,2\n"
       "\n"
       "Redo from start\n"
       "? \n"
       "Read from file? Y/N\n"
       "? n\n"
       "Please enter your text to encode (letters, spaces, .!?:')\n"
       "hi\n"
       "Assign a passphrase to your text (letters, spaces, .!?)\n"
       "\n"
       "Your passphrase must contain a letter, a space or one of .!?\n"
       "Assign a passphrase to your text (letters, spaces, .!?)\n"
       "*\n"
       "Assign a 0 digit passkey consisting of 1s and 0s.\n"
       "\n"
       "Your passkey must consist only of 1s and 0s. For example: 1101\n"
       "Assign a 0 digit passkey consisting of 1s and 0s.\n"
       "**\n"
       "l-\n"
       "\n"
       "Save to file? Y/N\n"
       "? N\n"
       "Press any key to continue...\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_program(c.input);
    EXPECT_EQ(run.output, c.transcript) << visible(run.output);
    EXPECT_EQ(run.status, ExitStatus::exited(0));
    EXPECT_EQ(run.errors, "");
  }
}

TEST(PipedRun, EveryLineEndStyleGivesTheSameTranscript) {
  const struct {
    const char* name;
    const char* input;
  } cases[] = {
      {"LF", "1\nn\nhello world\nsecret\n1\nn\nx"},
      {"CR", "1\rn\rhello world\rsecret\r1\rn\rx"},
      {"CR LF counts once", "1\r\nn\r\nhello world\r\nsecret\r\n1\r\nn\r\nx"},
      {"mixed", "1\r\nn\nhello world\rsecret\r\n1\nn\r\nx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = run_program(c.input);
    EXPECT_EQ(run.output, encode_transcript("hello world", kHelloWorldEncoded)) << visible(run.output);
    EXPECT_EQ(run.status, ExitStatus::exited(0));
  }
}

// LF straight after CR belongs to it; CR after LF is a line end of its own,
// here the empty answer to "Read from file? Y/N".
TEST(PipedRun, CarriageReturnAfterLineFeedIsAnotherLineEnd) {
  const RunResult run = run_program("1\n\rhello world\nsecret\n1\nn\nx");
  EXPECT_EQ(run.output,
            "Do you want to encode(1) or decode(2)?\n"
            "? 1\n"
            "Read from file? Y/N\n"
            "? \n"
            "Please enter your text to encode (letters, spaces, .!?:')\n"
            "hello world\n"
            "Assign a passphrase to your text (letters, spaces, .!?)\n"
            "******\n"
            "Assign a 5 digit passkey consisting of 1s and 0s.\n"
            "*\n" +
                std::string(kHelloWorldEncoded) +
                "\n"
                "\n"
                "Save to file? Y/N\n"
                "? n\n"
                "Press any key to continue...\n")
      << visible(run.output);
}

TEST(PipedRun, TranscriptIsPlainText) {
  // Control bytes and bytes above 127 typed into the text are shown as their
  // glyphs (U+263A for 1, U+0398 for 0xE9), in the echo and in the result.
  const RunResult run = run_program("1\nn\nb\x01" "c\xe9\nsecret\n1\nn\nx");
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_NE(run.output.find("\nb\xe2\x98\xba" "c\xce\x98\n"), std::string::npos)
      << visible(run.output);
  for (const char byte : run.output) {
    const auto code = static_cast<unsigned char>(byte);
    EXPECT_TRUE(code == '\n' || code >= 32) << "control byte " << int{code} << " in "
                                             << visible(run.output);
  }
}

// Piped bytes are keys as typed: 27 is Esc, 8 and 127 Backspace, 9 Tab.
TEST(PipedRun, BytesAreEditingKeys) {
  const struct {
    const char* typed;
    const char* line;
    const char* result;
  } cases[] = {
      {"abc\x1bxy", "xy", "-b"},
      {"xy\x7fz", "xz", "-Y"},
      {"ab\x08\x08" "c", "c", "T"},
      {"a\tb", "a       b", "trS4r99GV"},
      {"abcdefgh\ti", "abcdefgh        i", "tVU.1h21rS4r99Grv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(visible(c.typed));
    const RunResult run = run_program("1\nn\n" + std::string(c.typed) + "\nsecret\n1\nn\nx");
    EXPECT_EQ(run.output, encode_transcript(c.line, c.result)) << visible(run.output);
  }
}

TEST(PipedRun, OutputToAFileIsTheSameTranscript) {
  RunOptions options;
  options.output_to_file = true;
  const RunResult run = run_program("1\nn\nhello world\nsecret\n1\nn\nx", options);
  EXPECT_EQ(run.output, encode_transcript("hello world", kHelloWorldEncoded)) << visible(run.output);
  EXPECT_EQ(run.status, ExitStatus::exited(0));
}

TEST(PipedRun, InputEndingInsideALineFailsWithTheReport) {
  const char* inputs[] = {"", "1\nn\nhel", "1\nn\nhello world\nsecret\n", "1\nn\nhi\nab\n12\n"};
  for (const char* input : inputs) {
    SCOPED_TRACE(visible(input));
    const RunResult run = run_program(input);
    EXPECT_NE(run.output.find("\r\nInput past end of file in module "), std::string::npos)
        << visible(run.output);
    EXPECT_TRUE(run.output.ends_with("\r\n")) << visible(run.output);
    EXPECT_EQ(run.output.find("Hit any key"), std::string::npos) << visible(run.output);
    EXPECT_EQ(run.status, ExitStatus::exited(1));
  }
}

TEST(PipedRun, InputEndingAtTheKeyWaitIsANormalEnd) {
  const RunResult run = run_program("1\nn\nhello world\nsecret\n1\nn\n");
  EXPECT_EQ(run.output, encode_transcript("hello world", kHelloWorldEncoded)) << visible(run.output);
  EXPECT_EQ(run.status, ExitStatus::exited(0));
}

// Keys from a terminal, output to a file: the keys are decoded (Enter is
// CR), the transcript is the same, the terminal is given back as found.
TEST(TtyInputRun, TranscriptAndTerminalModes) {
  const RunResult run = run_program_on_tty_input("1\rn\rhello world\rsecret\r1\rn\rx");
  EXPECT_EQ(run.output, encode_transcript("hello world", kHelloWorldEncoded)) << visible(run.output);
  EXPECT_EQ(run.status, ExitStatus::exited(0));
  EXPECT_TRUE(run.terminal_modes_kept);
}

}  // namespace
}  // namespace mero

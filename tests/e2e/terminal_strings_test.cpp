// What a terminal sends that nobody typed: answers to another program's
// queries (control strings of every kind, in ESC and C1 form, short and
// longer than one read) and mouse reports. At every question of a run that
// saves its result, each one arriving in the middle of the answer leaves the
// line as it was; the saved file shows that not a byte of them was typed.

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "support/known_results.h"
#include "support/pty_session.h"

namespace mero {
namespace {

const std::vector<std::string>& strings_from_the_terminal() {
  static const std::vector<std::string> all = {
      "\x1b]11;rgb:ffff/ffff/dddd\x07",                // OSC ended by BEL
      "\x1b]52;c;aGVsbG8=\x1b\\",                      // OSC ended by ST
      "\x1bP>|xterm(390)\x1b\\",                       // DCS
      "\x1bP1$r0m\x1b\\",                              // DCS: a status report
      "\x1b_Gi=1;OK\x1b\\",                            // APC
      "\x1b^private message\x1b\\",                    // PM
      "\x1bXstart of string\x1b\\",                    // SOS
      "\x9d" "2;title\x07",                            // OSC in C1 form
      "\x90" "1$r2 q\x9c",                             // DCS in C1 form, ended by C1 ST
      "\x1b[M !!",                                     // X10 mouse report
      "\x1b[M#\x7f\x1b",                               // one whose bytes look like keys
      "\x1b]0;" + std::string(6000, 'x') + "\x1b\\",  // longer than a read
  };
  return all;
}

// The whole screen and the cursor, to compare before and after.
std::vector<std::string> snapshot(const VtermScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.rows(); ++row) rows.push_back(screen.row_trimmed(row));
  rows.push_back(std::to_string(screen.cursor_row()) + "," + std::to_string(screen.cursor_column()));
  return rows;
}

// Each question's answer, typed in two parts with the strings between.
struct Answer {
  const char* question;
  const char* before;
  const char* after;
};

const Answer kAnswers[] = {
    {"Mode", "1", "\r"},          {"ReadFromFile", "n", "\r"}, {"Text", "hel", "lo\r"},
    {"Passphrase", "a", "\r"},    {"Passkey", "1", "\r"},      {"Save", "y", "\r"},
    {"FileName", "out", ".txt\r"},
};

class TerminalStrings : public testing::TestWithParam<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(AtEachQuestion, TerminalStrings,
                         testing::Range<std::size_t>(0, std::size(kAnswers)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(kAnswers[info.param].question);
                         });

TEST_P(TerminalStrings, NoneChangesTheLine) {
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  for (std::size_t i = 0; i < std::size(kAnswers); ++i) {
    const Answer& answer = kAnswers[i];
    ASSERT_TRUE(session.type(answer.before));
    if (i == GetParam()) {
      const std::vector<std::string> shown = snapshot(session.screen());
      for (const std::string& bytes : strings_from_the_terminal()) {
        ASSERT_TRUE(session.type(bytes));
        EXPECT_EQ(snapshot(session.screen()), shown) << visible(bytes.substr(0, 40));
      }
    }
    session.send(answer.after);  // the file name's line end saves and ends the run
    if (i + 1 < std::size(kAnswers)) {
      ASSERT_TRUE(session.wait_until_idle());
    }
  }
  EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(visible(session.directory().read("out.txt")),
            visible(encoded_with_a_and_1("hello") + "\r\n"));
}

}  // namespace
}  // namespace mero

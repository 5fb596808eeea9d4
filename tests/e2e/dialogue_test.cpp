// The keyboard dialogue in a real terminal: mero in a pseudo-terminal, typed
// at like a user, its screens read back through a terminal emulator.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/terminal_size.h"

namespace mero {
namespace {

constexpr std::string_view kModeQuestion = "Do you want to encode(1) or decode(2)?";
constexpr std::string_view kPassphraseQuestion =
    "Assign a passphrase to your text (letters, spaces, .!?)";
constexpr std::string_view kBadPasskey =
    "Your passkey must consist only of 1s and 0s. For example: 1101";

// Results pinned as literals: the code table is the format of saved files.
constexpr const char* kHelloEncoded = "11ge'";  // "hello", passphrase "secret", passkey 1

std::string assign_line(std::string_view number) {
  return "Assign a" + std::string(number) + " digit passkey consisting of 1s and 0s.";
}

// A session that has shown its first screen.
std::unique_ptr<PtySession> start(Size size) {
  auto session = std::make_unique<PtySession>(size.rows, size.columns);
  EXPECT_TRUE(session->wait_until_idle()) << "no first screen";
  return session;
}

testing::AssertionResult cursor_at(const PtySession& session, int row, int column) {
  const VtermScreen& screen = session.screen();
  if (screen.cursor_row() == row && screen.cursor_column() == column) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "cursor expected at " << row << "," << column << "\n"
                                     << screen.dump();
}

class Dialogue : public testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(Sizes, Dialogue, testing::Values(Size{25, 80}, Size{40, 120}),
                         SizeName());

TEST_P(Dialogue, ModeQuestionWaitsBehindTheQuestionMark) {
  auto session = start(GetParam());
  EXPECT_TRUE(screen_shows(session->screen(), {kModeQuestion, "?"}));
  EXPECT_TRUE(cursor_at(*session, 2, 3));
}

TEST_P(Dialogue, ModeAnswersChooseThePath) {
  const struct {
    const char* answer;
    std::vector<std::string> screen;
    int cursor_row;
  } cases[] = {
      {"1", {"Read from file? Y/N", "?"}, 2},
      {"", {"Read from file? Y/N", "?"}, 2},
      {"3", {"Read from file? Y/N", "?"}, 2},
      {"x", {"Read from file? Y/N", "?"}, 2},
      {"2", {std::string(kModeQuestion), "? 2", "Read from file? Y/N", "?"}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("answer '") + c.answer + "'");
    auto session = start(GetParam());
    session->type(std::string(c.answer) + "\r");
    EXPECT_TRUE(screen_shows(session->screen(), c.screen));
    EXPECT_TRUE(cursor_at(*session, c.cursor_row, 3));
  }
}

TEST_P(Dialogue, DecodeAsksForTheTextOnTheFirstScreen) {
  auto session = start(GetParam());
  session->type("2\rn\rab,c d");
  EXPECT_TRUE(screen_shows(session->screen(),
                           {kModeQuestion, "? 2", "Read from file? Y/N", "? n",
                            "Please enter your text to decode.", "ab,c d"}));
  EXPECT_TRUE(cursor_at(*session, 6, 7));

  session->type("\r");
  EXPECT_TRUE(screen_shows(session->screen(), {"Enter the passphrase."}));
  EXPECT_TRUE(cursor_at(*session, 2, 1));
}

TEST_P(Dialogue, RefusedAnswerAsksAgainBelowRedoFromStart) {
  auto session = start(GetParam());
  session->type("1,2\r");
  EXPECT_TRUE(screen_shows(session->screen(), {kModeQuestion, "? 1,2", "", "Redo from start", "?"}));
  EXPECT_TRUE(cursor_at(*session, 5, 3));

  // The question stands; the next good answer is taken.
  session->type("2\r");
  EXPECT_TRUE(screen_shows(session->screen(), {kModeQuestion, "? 1,2", "", "Redo from start",
                                               "? 2", "Read from file? Y/N", "?"}));
}

TEST_P(Dialogue, PasskeyQuestionAnnouncesALengthFromThePassphrase) {
  const struct {
    std::string passphrase;
    const char* number;
  } cases[] = {
      {"a", " 0"},
      {"abcdefg", " 4"},
      {"abcdefghijklmn", " 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("passphrase of " + std::to_string(c.passphrase.size()));
    auto session = start(GetParam());
    session->type("1\rn\rhello\r" + c.passphrase + "\r");
    EXPECT_TRUE(screen_shows(session->screen(), {kPassphraseQuestion,
                                                 std::string(c.passphrase.size(), '*'),
                                                 assign_line(c.number)}));
    EXPECT_TRUE(cursor_at(*session, 4, 1));
  }
}

// An encode under a passphrase in which no character gives an offset used to
// show the text in clear as its "encoded" result.
TEST_P(Dialogue, EncodeRefusesAPassphraseThatGivesNoOffset) {
  const std::string weak = "Your passphrase must contain a letter, a space or one of .!?";
  for (const char* passphrase : {"", "1234", "@,;:/"}) {
    SCOPED_TRACE(std::string("passphrase '") + passphrase + "'");
    const std::string masked(std::string_view(passphrase).size(), '*');
    {
      auto session = start(GetParam());
      session->type("1\rn\rMeet me at noon.\r" + std::string(passphrase) + "\r");
      EXPECT_TRUE(screen_shows(session->screen(),
                               {kPassphraseQuestion, masked, weak, kPassphraseQuestion, ""}));
      EXPECT_TRUE(cursor_at(*session, 5, 1));
      session->type("secret\r1\r");
      EXPECT_TRUE(screen_shows(session->screen(),
                               {"A1AJrQUGz64@NNSa", "", "Save to file? Y/N", "?"}));
    }
    {
      // Decoding takes every passphrase, so texts encoded under one still decode.
      auto session = start(GetParam());
      session->type("2\rn\rMeet me at noon.\r" + std::string(passphrase) + "\r");
      EXPECT_TRUE(screen_shows(session->screen(),
                               {"Enter the passphrase.", masked, "Enter the passkey.", ""}));
    }
  }
}

TEST_P(Dialogue, RefusedPasskeysAreAskedForAgainBelow) {
  const char* refused[] = {"12", "1 0", "10 ", "a", ""};
  for (const char* passkey : refused) {
    SCOPED_TRACE(std::string("passkey '") + passkey + "'");
    const std::string masked(std::string_view(passkey).size(), '*');
    {
      auto session = start(GetParam());
      session->type("1\rn\rhello\rsecret\r" + std::string(passkey) + "\r");
      EXPECT_TRUE(screen_shows(session->screen(),
                               {kPassphraseQuestion, "******", assign_line(" 5"), masked,
                                kBadPasskey, assign_line(" 5")}));
      EXPECT_TRUE(cursor_at(*session, 7, 1));
      session->type("1\r");
      EXPECT_TRUE(screen_shows(session->screen(),
                               {kHelloEncoded, "", "Save to file? Y/N", "?"}));
    }
    {
      auto session = start(GetParam());
      session->type("2\rn\rhello\rsecret\r" + std::string(passkey) + "\r");
      EXPECT_TRUE(screen_shows(session->screen(),
                               {"Enter the passphrase.", "******", "Enter the passkey.", masked,
                                kBadPasskey, "Enter the passkey."}));
      EXPECT_TRUE(cursor_at(*session, 7, 1));
    }
  }
}

TEST_P(Dialogue, SecretsAreEchoedMasked) {
  auto session = start(GetParam());
  session->type("1\rn\rplain text\rpass word");
  EXPECT_TRUE(screen_shows(session->screen(), {kPassphraseQuestion, "*********"}));
  EXPECT_TRUE(cursor_at(*session, 2, 10));

  session->type("\r1010");
  EXPECT_TRUE(screen_shows(session->screen(),
                           {kPassphraseQuestion, "*********", assign_line(" 5"), "****"}));
  EXPECT_TRUE(cursor_at(*session, 4, 5));

  // The secrets themselves are what was typed: the result is theirs.
  session->type("\r");
  EXPECT_TRUE(screen_shows(session->screen(), {"3atfqcNlkK", "",
                                               "Save to file? Y/N", "?"}));
}

TEST_P(Dialogue, EmptyResultLeavesTwoEmptyRows) {
  auto session = start(GetParam());
  session->type("1\rn\r\rsecret\r1\r");
  EXPECT_TRUE(screen_shows(session->screen(), {"", "", "Save to file? Y/N", "?"}));
  EXPECT_TRUE(cursor_at(*session, 4, 3));
}

TEST_P(Dialogue, LineLongerThanTheWidthRunsOntoTheNextRow) {
  const int width = GetParam().columns;
  std::string text;
  for (int i = 0; i < width + 20; ++i) text += static_cast<char>('a' + i % 26);
  auto session = start(GetParam());
  session->type("1\rn\r" + text);
  EXPECT_TRUE(screen_shows(session->screen(),
                           {"Please enter your text to encode (letters, spaces, .!?:')",
                            text.substr(0, width), text.substr(width)}));
  EXPECT_TRUE(cursor_at(*session, 3, 21));

  // The result is as long and runs over the edge the same way.
  session->type("\rsecret\r1\r");
  // a to z over and over, 140 characters, with passphrase "secret" and passkey 1.
  const std::string result = std::string(
      "tVU.1h213-qKQL7v/5B-:'05YYxsT9A'ZY1bngU@NAEDTJjEZ-bfVV6wBCd?3!;xdVwvCJ0U's0FXUzLW9Uh"
      "5Rv>nmQS'1tDn-yx=Bb<x9A8DC2Yu6bedLNomWlU:Ef<;uzs6M1GAR1!").substr(0, text.size());
  EXPECT_TRUE(screen_shows(session->screen(), {result.substr(0, width), result.substr(width), "",
                                               "Save to file? Y/N", "?"}));
}

// The editor never leaves the cursor behind the last column: a line that
// ends there puts it on the next row, and the line end leaves that row empty.
// A printed text that fills a row is followed by no empty row.
TEST_P(Dialogue, RowFilledToTheLastColumn) {
  const int width = GetParam().columns;
  {
    const std::string answer(static_cast<std::size_t>(width) - 2, 'x');
    auto session = start(GetParam());
    session->type("2\r" + answer + "\r");
    EXPECT_TRUE(screen_shows(session->screen(),
                             {kModeQuestion, "? 2", "Read from file? Y/N", "? " + answer, "",
                              "Please enter your text to decode."}));
    EXPECT_TRUE(cursor_at(*session, 7, 1));
  }
  {
    const std::string text(static_cast<std::size_t>(width), 'k');
    auto session = start(GetParam());
    session->type("1\rn\r" + text);
    EXPECT_TRUE(screen_shows(session->screen(),
                             {"Please enter your text to encode (letters, spaces, .!?:')", text}));
    EXPECT_TRUE(cursor_at(*session, 3, 1));
    session->type("\rsecret\r1\r");
    // The passphrase cycle is seven positions long, so the result repeats every seven.
    std::string result;
    while (result.size() < text.size()) result += "Znbqn;;";
    result.resize(text.size());
    EXPECT_TRUE(screen_shows(session->screen(), {result, "", "Save to file? Y/N", "?"}));
    EXPECT_TRUE(cursor_at(*session, 4, 3));
  }
}

TEST_P(Dialogue, OutputScrollsAboveABlankLastRow) {
  const Size size = GetParam();
  auto session = start(size);
  session->type("1\rn\rhello\rsecret\r");
  std::vector<std::string> lines = {std::string(kPassphraseQuestion), "******",
                                    assign_line(" 5")};
  const int refusals = size.rows / 3 + 4;  // enough to scroll by several rows
  for (int i = 0; i < refusals; ++i) {
    session->type("a\r");
    lines.insert(lines.end(), {"*", std::string(kBadPasskey), assign_line(" 5")});
  }
  lines.push_back("");  // the row waiting for the next passkey
  const std::vector<std::string> viewport(lines.end() - (size.rows - 1), lines.end());
  std::vector<std::string> expected = viewport;
  expected.push_back("");  // the last row is never written
  EXPECT_TRUE(screen_shows(session->screen(), expected));
  EXPECT_TRUE(cursor_at(*session, size.rows - 1, 1));
}

TEST_P(Dialogue, AnyKeyEndsTheRunOnAClearedScreen) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {{"letter", "z"}, {"Enter", "\r"}, {"Up", "\x1b[A"}, {"F1", "\x1bOP"}, {"Esc", "\x1b"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = start(GetParam());
    // Typed ahead in one go: every key waits in the queue for its question.
    session->type("1\rn\rhello world\rsecret\r1\rn\r");
    EXPECT_TRUE(screen_shows(session->screen(),
                             {"11ge'9Z7Dg.", "", "Save to file? Y/N",
                              "? n", "Press any key to continue..."}));
    EXPECT_TRUE(cursor_at(*session, 6, 1));
    // Raw mode while the program runs.
    EXPECT_EQ(session->modes_now().c_lflag & (ECHO | ICANON), 0u);

    session->send(c.key);
    EXPECT_EQ(session->wait_exit(), ExitStatus::exited(0));
    EXPECT_TRUE(screen_shows(session->screen(), std::vector<std::string>{}));
    EXPECT_TRUE(same_terminal_modes(session->modes_before(), session->modes_now()))
        << "before: " << describe_terminal_modes(session->modes_before())
        << "\nafter:  " << describe_terminal_modes(session->modes_now());
  }
}

// A screen narrower than the questions: they run on over the right edge, and
// the four rows of the viewport scroll early.
TEST(SmallTerminal, QuestionsRunOverTheEdgeAndScroll) {
  auto session = start(Size{5, 20});
  EXPECT_TRUE(screen_shows(session->screen(), {"Do you want to encod", "e(1) or decode(2)?", "?"}));
  EXPECT_TRUE(cursor_at(*session, 3, 3));

  session->type("1,2\r");
  EXPECT_TRUE(screen_shows(session->screen(), {"? 1,2", "", "Redo from start", "?", ""}));
  EXPECT_TRUE(cursor_at(*session, 4, 3));

  session->type("1\rn\r");
  EXPECT_TRUE(screen_shows(session->screen(), {"Please enter your te", "xt to encode (letter",
                                               "s, spaces, .!?:')"}));
  EXPECT_TRUE(cursor_at(*session, 4, 1));
}

}  // namespace
}  // namespace mero

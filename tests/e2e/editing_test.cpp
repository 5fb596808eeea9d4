// The line editor in a real terminal: editing keys on a line that spans two
// rows, Tab stops, insert mode and the cursor shape, the keys that only beep.
// The stored line is read back from the result of encoding it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/known_results.h"
#include "support/pty_session.h"
#include "support/terminal_size.h"

namespace mero {
namespace {

constexpr std::string_view kTextQuestion =
    "Please enter your text to encode (letters, spaces, .!?:')";

constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kRight = "\x1b[C";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kEnd = "\x1b[F";
constexpr std::string_view kInsert = "\x1b[2~";
constexpr std::string_view kDelete = "\x1b[3~";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kBackspace = "\x7f";

std::string repeat(std::string_view keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

// The passphrase and passkey every test encodes with.
constexpr std::string_view kSecrets = "a\r1\r";

// What an encode with kSecrets shows for `line`.
std::string result_of(const std::string& line) { return encoded_with_a_and_1(line); }

// The rows that `line` fills from column 1 on, trailing blanks removed.
std::vector<std::string> rows_of(std::string_view line, int width) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < line.size(); at += static_cast<std::size_t>(width)) {
    std::string row(line.substr(at, static_cast<std::size_t>(width)));
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

class Editing : public testing::TestWithParam<Size> {
 protected:
  void SetUp() override { restart(); }

  // A new session, waiting for the text to encode on row 2.
  void restart() {
    session_ = std::make_unique<PtySession>(GetParam().rows, GetParam().columns);
    ASSERT_TRUE(session_->wait_until_idle());
    type("1\rn\r");
  }

  void type(std::string_view keys) {
    session_->type(keys);
  }

  // The text question with `line` under it and the cursor at `position` of it.
  void expect_line(std::string_view line, std::size_t position) {
    std::vector<std::string> expected = {std::string(kTextQuestion)};
    for (std::string& row : rows_of(line, width())) expected.push_back(row);
    EXPECT_TRUE(screen_shows(session_->screen(), expected));
    const int row = 2 + static_cast<int>(position) / width();
    const int column = 1 + static_cast<int>(position) % width();
    EXPECT_EQ(session_->screen().cursor_row(), row) << session_->screen().dump();
    EXPECT_EQ(session_->screen().cursor_column(), column) << session_->screen().dump();
  }

  // Ends the text line and encodes it: the result screen shows what was stored.
  void expect_stored(const std::string& line) {
    type("\r");
    type(kSecrets);
    std::vector<std::string> expected = rows_of(result_of(line), width());
    if (expected.empty()) expected.push_back("");  // the empty result is an empty row
    expected.insert(expected.end(), {"", "Save to file? Y/N", "?"});
    EXPECT_TRUE(screen_shows(session_->screen(), expected));
  }

  int width() const { return GetParam().columns; }
  PtySession& session() { return *session_; }

 private:
  std::unique_ptr<PtySession> session_;
};

INSTANTIATE_TEST_SUITE_P(Sizes, Editing, testing::Values(Size{25, 80}, Size{40, 120}),
                         SizeName());

// A line of `width` + 20 characters with blanks and commas in it.
std::string two_row_line(int width) {
  std::string line;
  while (static_cast<int>(line.size()) < width + 20) line += "word, and ";
  return line.substr(0, static_cast<std::size_t>(width) + 20);
}

TEST_P(Editing, KeysEditALineThatSpansTwoRows) {
  const std::string base = two_row_line(width());
  const std::size_t w = static_cast<std::size_t>(width());
  const struct {
    const char* name;
    std::string keys;
    std::string then;  // typed once the keys are handled: Esc and a letter at once are Alt
    std::string line;
    std::size_t cursor;
  } cases[] = {
      {"Home, Right, overwrite", std::string(kHome) + repeat(kRight, 3) + "XY", "",
       base.substr(0, 3) + "XY" + base.substr(5), 5},
      {"Left back over the row break, overwrite", std::string(kEnd) + repeat(kLeft, 25) + "Z", "",
       base.substr(0, w - 5) + "Z" + base.substr(w - 4), w - 4},
      {"insert on the first row pushes the second", std::string(kHome) + std::string(kInsert) + "QQ",
       "", "QQ" + base, 2},
      {"Del and Backspace in the middle",
       std::string(kHome) + repeat(kRight, 10) + std::string(kDelete) + std::string(kBackspace),
       "", base.substr(0, 9) + base.substr(11), 9},
      {"Esc clears both rows", std::string(kEsc), "new", "new", 3},
      {"Home, then Enter away from the end keeps the whole line", std::string(kHome), "", base, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    type(base);
    expect_line(base, base.size());
    type(c.keys);
    if (!c.then.empty()) type(c.then);
    expect_line(c.line, c.cursor);
    expect_stored(c.line);
  }
}

TEST_P(Editing, TabTypesBlanksToTheNextStop) {
  const struct {
    const char* name;
    std::string keys;
    std::string line;
    std::size_t cursor;
  } cases[] = {
      {"from column 3", "ab\tc", "ab      c", 9},
      {"from a stop: eight blanks", "abcdefgh\tc", "abcdefgh        c", 17},
      {"overwrite mode types over", "abcdefgh" + std::string(kHome) + "\tx", "        x", 9},
      {"insert mode pushes the rest", "abcdefgh" + std::string(kHome) + std::string(kInsert) + "\t",
       "        abcdefgh", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    type(c.keys);
    expect_line(c.line, c.cursor);
    expect_stored(c.line);
  }
}

TEST_P(Editing, CursorShapeShowsTheMode) {
  EXPECT_EQ(session().screen().cursor_shape(), VtermCursorShape::Underline);
  type(std::string(kInsert) + "abc");
  EXPECT_EQ(session().screen().cursor_shape(), VtermCursorShape::Bar);
  type(kHome);  // moving to the start ends insert mode
  EXPECT_EQ(session().screen().cursor_shape(), VtermCursorShape::Underline);
  type(std::string(kInsert) + "\r");
  // The next line starts in overwrite mode.
  EXPECT_EQ(session().screen().cursor_shape(), VtermCursorShape::Underline);
  type(kInsert);
  EXPECT_EQ(session().screen().cursor_shape(), VtermCursorShape::Bar);

  // A break in insert mode: the terminal gets its default cursor back.
  session().send("\x03");
  ASSERT_TRUE(session().wait_until_idle()) << session().screen().dump();  // the key wait
  session().send("k");
  EXPECT_EQ(session().wait_exit(), ExitStatus::exited(130));
  EXPECT_EQ(session().screen().cursor_shape(), VtermCursorShape::Block);
  EXPECT_TRUE(same_terminal_modes(session().modes_before(), session().modes_now()));
}

TEST_P(Editing, DefaultCursorShapeAfterANormalEnd) {
  type("abc\r");
  type(kSecrets);
  type("n\r");
  session().send("k");
  EXPECT_EQ(session().wait_exit(), ExitStatus::exited(0));
  EXPECT_EQ(session().screen().cursor_shape(), VtermCursorShape::Block);
}

TEST_P(Editing, KeysWithoutAMeaningOnlyBeep) {
  type("hello, you");
  const struct {
    const char* name;
    const char* keys;
  } keys[] = {
      {"Up", "\x1b[A"}, {"Down", "\x1b[B"}, {"Shift-Tab", "\x1b[Z"}, {"PgUp", "\x1b[5~"},
      {"unknown sequence", "\x1b[99~"}, {"Alt-n: Esc and a letter at once", "\x1bn"},
  };
  int bells = session().screen().bells();
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    type(key.keys);
    EXPECT_EQ(session().screen().bells(), ++bells);
    expect_line("hello, you", 10);
  }
  expect_stored("hello, you");
}

TEST_P(Editing, LineHoldsAtMost255Characters) {
  std::string full;
  while (full.size() < 255) full += "abc, ";
  full.resize(255);
  type(full);
  const int bells = session().screen().bells();
  type("x");
  EXPECT_EQ(session().screen().bells(), bells + 1);
  expect_line(full, 255);

  type(kBackspace);
  expect_line(full.substr(0, 254), 254);
  expect_stored(full.substr(0, 254));
}

// A paste longer than the line used to keep its first 240 characters and then
// its last few, with one bell for every 16 characters refused.
TEST_P(Editing, APasteLongerThanTheLineKeepsItsStart) {
  for (const std::size_t length : {std::size_t{300}, std::size_t{2000}}) {
    SCOPED_TRACE(length);
    restart();
    std::string paste;
    for (std::size_t i = 0; i < length; ++i) paste += static_cast<char>('0' + i % 75);
    const int bells = session().screen().bells();
    type(paste);
    std::string line;
    for (int row = 2; row <= 5; ++row) line += session().screen().row_text(row);
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_GE(line.size(), 240u);
    EXPECT_EQ(line, paste.substr(0, line.size())) << "not the start of the paste";
    // One bell for what was refused at once; a paste read in parts may ring once a part.
    EXPECT_GE(session().screen().bells(), bells + 1);
    EXPECT_LE(session().screen().bells(), bells + 5);
    expect_stored(line);
  }
}

// A paste the terminal brackets keeps exactly what fits before its first
// refused group, and nothing after it, however its bytes come: here split at
// every 16th byte, each piece sent once the program has read the one before.
// A key sequence in it is no key: Home would have sent the rest over the start.
TEST_P(Editing, ABracketedPasteInPiecesKeepsWhatFitsAndNothingAfter) {
  std::string paste;
  for (std::size_t i = 0; i < 300; ++i) paste += static_cast<char>('0' + i % 75);
  const std::string bytes = "\x1b[200~" + paste.substr(0, 100) + "\x1b[H" + paste.substr(100) +
                            "\x1b[201~";
  const int bells = session().screen().bells();
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    ASSERT_TRUE(session().type_swiftly(std::string_view(bytes).substr(at, 16)));
  }
  ASSERT_TRUE(session().wait_until_idle());
  expect_line(paste.substr(0, 240), 240);
  EXPECT_EQ(session().screen().bells(), bells + 1);
  type("x");  // typed after the paste: the line's again
  expect_line(paste.substr(0, 240) + "x", 241);
  expect_stored(paste.substr(0, 240) + "x");
}

// Keys typed in insert mode at the start of a line of 76 push its end over
// the right edge, and each frame draws on the next row from its start.
// Where the terminal turns each LF into CR LF the program sends LF alone,
// so no CR comes twice; where it passes output on unprocessed the program
// sends the CR itself. The screen is right after every key either way.
TEST(EditingAtTheRightEdge, InsertPushesTheLineOntoTheNextRow) {
  std::string line;
  while (line.size() < 76) line += "word, and ";
  line.resize(76);
  for (const bool output_processing : {true, false}) {
    SCOPED_TRACE(output_processing ? "opost onlcr" : "-opost");
    PtyStart start;
    start.output_processing = output_processing;
    PtySession session(25, 80, nullptr, start);
    ASSERT_TRUE(session.wait_until_idle());
    session.type("1\rn\r");
    session.type(line);
    session.type(std::string(kHome) + std::string(kInsert));
    std::string typed;
    for (const char key : std::string_view("0123456789")) {
      session.type(std::string(1, key));
      typed += key;
      std::vector<std::string> rows = rows_of(typed + line, 80);
      rows.insert(rows.begin(), std::string(kTextQuestion));
      ASSERT_TRUE(screen_shows(session.screen(), rows));
      EXPECT_EQ(session.screen().cursor_row(), 2);
      EXPECT_EQ(session.screen().cursor_column(), static_cast<int>(typed.size()) + 1);
    }
    const std::string& output = session.output();
    EXPECT_NE(output.find("\r\n"), std::string::npos) << "the next row reached by CR LF";
    EXPECT_EQ(output.find("\r\r\n"), std::string::npos) << visible(output);
  }
}

}  // namespace
}  // namespace mero

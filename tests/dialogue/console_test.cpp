#include "dialogue/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "support/fake_display.h"
#include "support/fake_keyboard.h"
#include "support/keys.h"
#include "support/small_console.h"

namespace mero {
namespace {

class ConsoleTest : public SmallConsole {};

TEST_F(ConsoleTest, WriteTextActsOnControlCodesAndShowsEveryOtherByte) {
  const struct {
    std::string text;
    Rows rows;
    Cursor cursor;
    int bells;
    std::string transcript;
  } cases[] = {
      {"a\x07" "b", {"ab"}, {1, 3}, 1, "ab"},
      {"a\tb", {"a       b"}, {1, 10}, 0, "a       b"},
      {"\tb", {"        b"}, {1, 10}, 0, "        b"},
      {"abcdefgh\tb", {"abcdefgh        b"}, {1, 18}, 0, "abcdefgh        b"},
      {"ab\ncd", {"ab", "cd"}, {2, 3}, 0, "ab\ncd"},
      {"ab\rcd", {"ab", "cd"}, {2, 3}, 0, "ab\ncd"},
      {"ab\ncd\x0bX", {"Xb", "cd"}, {1, 2}, 0, "ab\ncdX"},
      {"ab\x1d\x1dX", {"Xb"}, {1, 2}, 0, "abX"},
      {"a\x1cX", {"a X"}, {1, 4}, 0, "aX"},
      {"\x1e\x1dX", {"X"}, {1, 2}, 0, "X"},
      // Right from the last column goes on in column 1 of the next row, left
      // from column 1 to the last column of the row above.
      {std::string(19, 'a') + "\x1cX", {std::string(19, 'a'), "X"}, {2, 2}, 0,
       std::string(19, 'a') + "X"},
      {std::string(20, 'a') + "\x1cX", {std::string(20, 'a'), "X"}, {2, 2}, 0,
       std::string(20, 'a') + "X"},
      {"ab\n\x1dX", {"ab" + std::string(17, ' ') + "X", ""}, {1, 20}, 0, "ab\nX"},
      {"ab\n\x1d\x1d\x1c\x1cX", {"ab", "X"}, {2, 2}, 0, "ab\nX"},
      {"a\x1fX", {"a", " X"}, {2, 3}, 0, "aX"},
      {"ab\ncd\x0cX", {"X"}, {1, 2}, 0, "ab\ncdX"},
      {std::string("\x00\x01\x06\x08\x0e\x1b\x7f\x80\xff", 9),
       {std::string("\x00\x01\x06\x08\x0e\x1b\x7f\x80\xff", 9)},
       {1, 10},
       0,
       std::string("\x00\x01\x06\x08\x0e\x1b\x7f\x80\xff", 9)},
  };
  for (const auto& c : cases) {
    RecordingDisplay shown;
    Console fresh(shown, keys, kWidth, kHeight);
    fresh.print_inline(c.text);
    fresh.flush();
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(shown.shown_row(static_cast<int>(i) + 1), c.rows[i]) << "text " << c.text;
    }
    EXPECT_EQ(shown.shown_row(static_cast<int>(c.rows.size()) + 1), "") << "text " << c.text;
    EXPECT_EQ(Cursor(shown.shown().cursor_row(), shown.shown().cursor_column()), c.cursor)
        << "text " << c.text;
    EXPECT_EQ(shown.bells(), c.bells) << "text " << c.text;
    EXPECT_EQ(shown.transcript(), c.transcript) << "text " << c.text;
  }
}

TEST_F(ConsoleTest, CursorCodesStayInsideTheViewport) {
  // Down stops at the viewport bottom, right at its last column, up at its
  // top and left at its first column.
  console.print_inline(std::string(7, '\x1f') + std::string(25, '\x1c') + "Y" +
                       std::string(7, '\x1e') + std::string(45, '\x1d') + "X");
  EXPECT_EQ(rows(), (Rows{"X", "", "", "", std::string(19, ' ') + "Y", ""}));
  EXPECT_EQ(display.transcript(), "YX");
}

// A tab writes blanks until the column after a multiple of 8, over the right
// edge when the width is no multiple of 8.
TEST(WriteText, TabAtTheRightEdge) {
  const struct {
    int width;
    std::string text;
    Rows rows;
  } cases[] = {
      {20, "abcdefghijklmnopq\tZ", {"abcdefghijklmnopq", "        Z"}},
      {20, std::string(20, 'a') + "\tZ", {std::string(20, 'a'), "        Z"}},
      {24, std::string(17, 'a') + "\tZ", {std::string(17, 'a'), "Z"}},
      // Narrower than one tab stop: the blanks stop at the right edge.
      {5, "ab\tZ", {"ab", "Z"}},
  };
  for (const auto& c : cases) {
    RecordingDisplay display;
    ScriptedKeyboard keys;
    Console console(display, keys, c.width, 6);
    console.print_inline(c.text);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(screen_row(console.screen(), static_cast<int>(i) + 1), c.rows[i])
          << c.width << " " << c.text;
    }
    // Every blank is text of the transcript; the wrap is no line end.
    const std::size_t written = static_cast<std::size_t>(c.width) - c.rows[0].size() +
                                c.rows[1].size() - 1;
    EXPECT_EQ(display.transcript(), c.rows[0] + std::string(written, ' ') + "Z")
        << c.width << " " << c.text;
  }
}

TEST_F(ConsoleTest, ExactWidthPrintLineFillsOneRow) {
  const std::string full(kWidth, 'w');
  console.print_line(full);
  EXPECT_EQ(cursor(), Cursor(2, 1));
  console.print_line("next");
  EXPECT_EQ(rows(), (Rows{full, "next", "", "", "", ""}));
  EXPECT_EQ(display.transcript(), full + "\nnext\n");
}

TEST_F(ConsoleTest, PendingWrapShowsTheCursorOnTheLastColumnAndWrapsOnTheNextGlyph) {
  const std::string full(kWidth, 'w');
  console.print_inline(full);
  EXPECT_EQ(cursor(), Cursor(1, kWidth));
  console.print_line(full + "xy");  // fit rule: no room at all, so a new row first
  EXPECT_EQ(rows(), (Rows{full, full, "xy", "", "", ""}));
  // The wrap at the right edge is no line end of the transcript.
  EXPECT_EQ(display.transcript(), full + "\n" + full + "xy\n");
}

TEST_F(ConsoleTest, PrintInlineStartsATextThatDoesNotFitOnTheNextRow) {
  const std::string full(kWidth, 'x');
  const struct {
    std::string before;
    std::size_t length;
    Cursor start;  // where the text's first character lands
  } cases[] = {
      {"abc", 17, {1, 4}},  // exactly the room left
      {"abc", 18, {2, 1}},
      {"", 45, {1, 1}},  // column 1: written from there, wrapping
      {full, 1, {2, 1}},  // pending wrap: no room at all
  };
  for (const auto& c : cases) {
    RecordingDisplay shown;
    Console fresh(shown, keys, kWidth, kHeight);
    fresh.print_inline(c.before);
    fresh.print_inline(std::string(c.length, 'T'));
    const auto [row, column] = c.start;
    EXPECT_EQ(fresh.screen().cell(row, column), 'T') << c.before << " " << c.length;
    const bool moved = row == 2;
    EXPECT_EQ(screen_row(fresh.screen(), 1), moved ? c.before : c.before + std::string(
        std::min<std::size_t>(c.length, kWidth - c.before.size()), 'T'));
    EXPECT_EQ(shown.transcript(), c.before + (moved ? "\n" : "") + std::string(c.length, 'T'));
  }
}

TEST_F(ConsoleTest, AnEmptyTextAlwaysFits) {
  console.print_inline(std::string(kWidth, 'x'));
  console.print_inline("");
  console.print_line("");
  console.print_line("y");
  EXPECT_EQ(rows(), (Rows{std::string(kWidth, 'x'), "y", "", "", "", ""}));
}

TEST(PrintInline, TextsOf256CharactersNeverFitBesideOthers) {
  RecordingDisplay display;
  ScriptedKeyboard keys;
  for (const std::size_t length : {std::size_t{255}, std::size_t{256}}) {
    Console wide(display, keys, 400, 25);
    wide.print_inline("a");
    wide.print_inline(std::string(length, 'T'));
    EXPECT_EQ(wide.screen().cell(1, 2), length == 256 ? ' ' : 'T') << length;
    EXPECT_EQ(wide.screen().cell(2, 1), length == 256 ? 'T' : ' ') << length;
  }
  Console wide(display, keys, 400, 25);
  wide.print_inline(std::string(300, 'T'));  // in column 1 it is written where it is
  EXPECT_EQ(wide.screen().cell(1, 300), 'T');
}

TEST_F(ConsoleTest, OutputAtTheViewportBottomScrollsAndLeavesTheLastRowAlone) {
  console.screen().put(kHeight, 1, 'L');  // stands for anything on the last row
  for (const char* line : {"one", "two", "three", "four", "five", "six", "seven"}) {
    console.print_line(line);
  }
  EXPECT_EQ(rows(), (Rows{"four", "five", "six", "seven", "", "L"}));
  EXPECT_EQ(cursor(), Cursor(5, 1));
  console.print_inline(std::string(kWidth + 3, 'z'));  // a wrap at the bottom scrolls too
  EXPECT_EQ(rows(), (Rows{"five", "six", "seven", std::string(kWidth, 'z'), "zzz", "L"}));
}

TEST_F(ConsoleTest, ClearScreenBlanksAllAndHomesTheCursor) {
  console.print_line("abc");
  console.print_inline("def");
  console.clear_screen();
  EXPECT_EQ(rows(), (Rows{"", "", "", "", "", ""}));
  EXPECT_EQ(cursor(), Cursor(1, 1));
  EXPECT_EQ(display.transcript(), "abc\ndef");  // a clear writes nothing
}

TEST(FormatNumber, SignPositionThenDigits) {
  const struct {
    int number;
    const char* text;
  } cases[] = {{0, " 0"}, {-1, "-1"}, {4, " 4"}, {7, " 7"}, {32767, " 32767"}, {-32768, "-32768"}};
  for (const auto& c : cases) EXPECT_EQ(format_number(c.number), c.text) << c.number;
}

TEST_F(ConsoleTest, WaitForKeyShowsTheScreenFirstAndTakesOneKey) {
  keys.then({Key::ctrl_break(), Key::character(3), Key::character('x')});
  console.print_line("Press");
  EXPECT_TRUE(console.wait_for_key());
  EXPECT_EQ(display.shows(), 1);
  EXPECT_EQ(display.shown_row(1), "Press");
  EXPECT_EQ(keys.keys_left(), 1u);  // Ctrl-C was the key; Ctrl-Break was none
  EXPECT_TRUE(console.wait_for_key());
  EXPECT_FALSE(console.wait_for_key());  // input ended
}

TEST_F(ConsoleTest, WaitForKeyCanTakeCtrlBreakAsTheKey) {
  keys.then({Key::ctrl_break(), Key::character('x')});
  EXPECT_TRUE(console.wait_for_key(Console::BreakKey::Counts));
  EXPECT_EQ(keys.keys_left(), 1u);
}

TEST_F(ConsoleTest, WriteOutputMovesLikeAConsoleAndKeepsTheBytes) {
  console.print_inline("abc");
  const std::string report = "\r\nBad\x07 file\r\n";
  console.write_output(report);
  console.write_output("ab\ncd");
  EXPECT_EQ(rows(), (Rows{"abc", "Bad\x07 file", "ab", "  cd", "", ""}));
  EXPECT_EQ(display.bells(), 0);
  EXPECT_EQ(display.transcript(), "abc" + report + "ab\ncd");
}

TEST_F(ConsoleTest, WriteOutputLineFeedScrollsAtTheViewportBottom) {
  for (int i = 0; i < 5; ++i) console.write_output("r" + std::to_string(i) + "\r\n");
  EXPECT_EQ(rows(), (Rows{"r1", "r2", "r3", "r4", "", ""}));
  EXPECT_EQ(cursor(), Cursor(5, 1));
}

// Standard output that is no terminal: the transcript alone gets the
// output, and what it holds is sent before each wait for a key, so that a
// question is out before its answer is awaited.
class SentTranscript : public Transcript {
 public:
  void text(std::string_view bytes) override { pending_.append(bytes); }
  void line_end() override { pending_ += '\n'; }
  void bytes(std::string_view raw) override { pending_.append(raw); }
  void flush() override {
    sent += pending_;
    pending_.clear();
  }

  std::string sent;

 private:
  std::string pending_;
};

class NotingKeyboard : public ScriptedKeyboard {
 public:
  explicit NotingKeyboard(const SentTranscript& transcript) : transcript_(transcript) {}
  Key wait_key() override {
    sent_at_waits.push_back(transcript_.sent);
    return ScriptedKeyboard::wait_key();
  }

  std::vector<std::string> sent_at_waits;

 private:
  const SentTranscript& transcript_;
};

TEST(ConsoleTranscript, WhatWasPrintedIsSentBeforeEachWait) {
  SentTranscript transcript;
  NotingKeyboard keys(transcript);
  // Nothing typed ahead: the line is typed after its prompt is shown.
  keys.then({}).then_typed("ab\r");
  Console console(transcript, keys, 20, 6);
  console.print_line("Enter the text.");
  EXPECT_EQ(console.input_line(), "ab");
  console.print_inline("Press any key");
  console.write_output("\r\n*");
  EXPECT_FALSE(console.wait_for_key());
  EXPECT_EQ(keys.sent_at_waits,
            (std::vector<std::string>{"Enter the text.\n", "Enter the text.\nab\nPress any key\r\n*"}));
}

TEST_F(ConsoleTest, AnswerIsTheLinesOneItem) {
  const struct {
    std::string line;
    std::string answer;
    std::string row;  // as shown, trailing blanks dropped
  } cases[] = {
      {"y", "y", "? y"},
      {"  y  ", "y", "?   y"},
      {"", "", "?"},
      {"   ", "", "?"},
      {"\"\"", "", "? \"\""},
      {" 1 ", "1", "?  1"},
      {"\"y\"", "y", "? \"y\""},
      {"\" y \"", " y ", "? \" y \""},
      {"\"a,b\"", "a,b", "? \"a,b\""},
      {"\"abc", "abc", "? \"abc"},
      {"y\"", "y\"", "? y\""},
      {"\"x\"  ", "x", "? \"x\""},
      {"\t1", "1", "?         1"},  // Tab types eight blanks at the start of the line
      {"Yes", "Yes", "? Yes"},
  };
  for (const auto& c : cases) {
    RecordingDisplay shown;
    ScriptedKeyboard typed;
    std::vector<Key> batch = typed_keys(c.line);
    batch.push_back(kEnter);
    typed.then(batch);
    Console fresh(shown, typed, kWidth, kHeight);
    EXPECT_EQ(fresh.input_answer(), c.answer) << "line [" << c.line << "]";
    EXPECT_EQ(screen_row(fresh.screen(), 1), c.row) << "line [" << c.line << "]";
    EXPECT_EQ(screen_row(fresh.screen(), 2), "") << "line [" << c.line << "]";
  }
}

TEST_F(ConsoleTest, RefusedLinesAreAskedAgain) {
  for (const std::string refused : {"1,", "a,b", ",", "\"a\"b", "\"a\" x"}) {
    RecordingDisplay shown;
    ScriptedKeyboard typed;
    std::vector<Key> batch = typed_keys(refused);
    batch.push_back(kEnter);
    typed.then(batch).then({Key::character('2'), kEnter});
    Console fresh(shown, typed, kWidth, kHeight);
    EXPECT_EQ(fresh.input_answer(), "2") << refused;
    EXPECT_EQ(screen_row(fresh.screen(), 3), "Redo from start") << refused;
  }
}

TEST_F(ConsoleTest, RedoLayoutRowByRow) {
  console.print_line("Mode?");
  type_line("1,2");
  EXPECT_THROW(
      {
        try {
          console.input_answer();  // the input ends at the second question mark
        } catch (const Failure& failure) {
          EXPECT_EQ(failure.number, failure::kInputPastEndOfFile);
          throw;
        }
      },
      Failure);
  EXPECT_EQ(rows(), (Rows{"Mode?", "? 1,2", "", "Redo from start", "?", ""}));
  EXPECT_EQ(cursor(), Cursor(5, 3));
  EXPECT_EQ(display.transcript(), "Mode?\n? 1,2\n\nRedo from start\n? ");
}

TEST_F(ConsoleTest, AnswerFillingTheRowIsFollowedByAnEmptyRow) {
  type_line(std::string(kWidth - 2, 'a'));
  EXPECT_EQ(console.input_answer(), std::string(kWidth - 2, 'a'));
  console.print_line("next");
  EXPECT_EQ(rows(), (Rows{"? " + std::string(kWidth - 2, 'a'), "", "next", "", "", ""}));
}

TEST_F(ConsoleTest, LineIsStoredExactlyAsTyped) {
  type_line(" a, \"b\" ");
  EXPECT_EQ(console.input_line(), " a, \"b\" ");
  EXPECT_EQ(rows()[0], " a, \"b\"");
  EXPECT_EQ(cursor(), Cursor(2, 1));
  EXPECT_EQ(display.transcript(), " a, \"b\" \n");
}

TEST_F(ConsoleTest, The256thCharacterOnlyBeeps) {
  keys.then(typed_keys(std::string(255, 'k')));
  keys.then({Key::character('k')});
  keys.then({kBackspace, kEnter});
  const Text line = console.input_line();
  EXPECT_EQ(line, std::string(254, 'k'));
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(ConsoleTest, BreakLeavesTheLineOnScreenAndThrows) {
  keys.then({Key::character('a'), Key::character('b'), Key::scan(scan::kHome),
             Key::character(3), Key::character('z')});
  EXPECT_THROW(console.input_line(), Break);
  EXPECT_EQ(rows()[0], "ab");
  EXPECT_EQ(cursor(), Cursor(1, 3));
  EXPECT_EQ(keys.keys_left(), 0u);
}

// A line ended by a break or the end of the input keeps its cursor behind
// the line, and the transcript keeps the line too, so that "*Break*" or the
// report stands behind it, on the screen and in the transcript alike.
TEST_F(ConsoleTest, UnfinishedLineReachesTheTranscript) {
  const struct {
    Echo echo;
    Key last;
    std::string transcript;
  } cases[] = {
      {Echo::Plain, Key::character(3), "abc"},
      {Echo::Masked, Key::character(3), "***"},
      {Echo::Plain, Key::ctrl_break(), "abc"},
      {Echo::Masked, Key::end_of_input(), "***"},
  };
  for (const auto& c : cases) {
    RecordingDisplay shown;
    ScriptedKeyboard typed;
    typed.then({Key::character('a'), Key::character('b'), Key::character('c')})
        .then({Key::scan(scan::kHome)})
        .then({c.last});
    Console small{shown, typed, kWidth, kHeight};
    try {
      small.input_line(c.echo);
      ADD_FAILURE() << "the line ended normally";
    } catch (const Break&) {
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, failure::kInputPastEndOfFile);
    }
    EXPECT_EQ(shown.transcript(), c.transcript);
    small.flush();
    EXPECT_EQ(shown.shown().cursor_column(), 4);
  }
}

// Makes the first item taken fail as if no room were left for its text.
int failures_left = 0;
ShapedItem failing_item_rule(std::string_view line, std::size_t position) {
  if (failures_left > 0) {
    --failures_left;
    raise_failure(failure::kOutOfStringSpace);
  }
  return shape_item(line, position);
}

ShapedItem item_rule_raising_other(std::string_view, std::size_t) {
  raise_failure(failure::kIllegalFunctionCall);
}

TEST_F(ConsoleTest, NoRoomForTheItemShowsTheMessageThenRedo) {
  Console tall(display, keys, kWidth, 10);
  failures_left = 1;
  tall.use_item_rule(failing_item_rule);
  type_line("abc");
  type_line("d");
  EXPECT_EQ(tall.input_answer(), "d");
  Rows shown;
  for (int row = 1; row <= 6; ++row) shown.push_back(screen_row(tall.screen(), row));
  EXPECT_EQ(shown, (Rows{"? abc", "", "Out of string space", "Redo from start", "? d", ""}));
  EXPECT_EQ(display.transcript(), "? abc\n\nOut of string space\nRedo from start\n? d\n");
}

TEST_F(ConsoleTest, OtherFailuresWhileTakingTheItemAreNotCaught) {
  console.use_item_rule(item_rule_raising_other);
  type_line("abc");
  EXPECT_THROW(console.input_answer(), Failure);
}

}  // namespace
}  // namespace mero

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/console.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "support/fake_display.h"
#include "support/fake_keyboard.h"

namespace mero {
namespace {

using Rows = std::vector<std::string>;
using Cursor = std::pair<int, int>;

constexpr Key kEnter = Key::character(13);
constexpr Key kBackspace = Key::character(8);

// A small console: 20 columns, viewport rows 1 to 5, last row 6.
struct InputTest : ::testing::Test {
  static constexpr int kWidth = 20;
  static constexpr int kHeight = 6;

  Rows rows() {
    Rows all;
    for (int row = 1; row <= kHeight; ++row) all.push_back(screen_row(console.screen(), row));
    return all;
  }
  Cursor cursor() {
    console.flush();
    return {display.shown().cursor_row(), display.shown().cursor_column()};
  }
  // The keys of `chars` followed by Enter, as one batch typed ahead.
  void type_line(std::string_view chars) {
    std::vector<Key> batch = typed_keys(chars);
    batch.push_back(kEnter);
    keys.then(batch);
  }

  RecordingDisplay display;
  ScriptedKeyboard keys;
  Console console{display, keys, kWidth, kHeight};
};

TEST_F(InputTest, AnswerIsTheLinesOneItem) {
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

TEST_F(InputTest, RefusedLinesAreAskedAgain) {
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

TEST_F(InputTest, RedoLayoutRowByRow) {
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

TEST_F(InputTest, AnswerFillingTheRowIsFollowedByAnEmptyRow) {
  type_line(std::string(kWidth - 2, 'a'));
  EXPECT_EQ(console.input_answer(), std::string(kWidth - 2, 'a'));
  console.print_line("next");
  EXPECT_EQ(rows(), (Rows{"? " + std::string(kWidth - 2, 'a'), "", "next", "", "", ""}));
}

TEST_F(InputTest, LineIsStoredExactlyAsTyped) {
  type_line(" a, \"b\" ");
  EXPECT_EQ(console.input_line(), " a, \"b\" ");
  EXPECT_EQ(rows()[0], " a, \"b\"");
  EXPECT_EQ(cursor(), Cursor(2, 1));
  EXPECT_EQ(display.transcript(), " a, \"b\" \n");
}

TEST_F(InputTest, MaskedLineShowsOneStarPerCharacter) {
  keys.then({Key::character('s'), Key::character('e'), Key::character('x'), kBackspace,
             Key::character('c'), Key::character(' '), kEnter});
  EXPECT_EQ(console.input_line(Echo::Masked), "sec ");
  EXPECT_EQ(rows()[0], "****");
  EXPECT_EQ(display.transcript(), "****\n");
}

TEST_F(InputTest, LongLineRunsOntoTheNextRowsAndScrolls) {
  for (const char* line : {"one", "two", "three", "four"}) console.print_line(line);
  // 45 characters from row 5: the line needs rows 5, 6 and 7 of a viewport of five.
  const std::string typed = std::string(20, 'a') + std::string(20, 'b') + "ccccc";
  std::vector<Key> batch = typed_keys(typed);
  batch.push_back(Key::scan(scan::kHome));
  batch.push_back(Key::character('X'));  // overwrites the first character, now two rows up
  batch.push_back(kEnter);
  keys.then(batch);
  EXPECT_EQ(console.input_line(), "X" + typed.substr(1));
  EXPECT_EQ(rows(), (Rows{"four", "X" + std::string(19, 'a'), std::string(20, 'b'), "ccccc",
                          "", ""}));
  EXPECT_EQ(cursor(), Cursor(5, 1));
}

TEST(InputOnATinyScreen, LineLongerThanTheViewportKeepsItsEndInView) {
  // Two viewport rows of 10 columns: most of a 100-character line scrolls away.
  RecordingDisplay display;
  ScriptedKeyboard keys;
  Console tiny(display, keys, 10, 3);
  std::vector<Key> batch = typed_keys(std::string(95, 'a') + "bbbbb");
  batch.push_back(Key::scan(scan::kHome));
  batch.push_back(Key::character('X'));
  keys.then(batch);
  keys.then({kEnter});
  EXPECT_EQ(tiny.input_line(), "X" + std::string(94, 'a') + "bbbbb");
  // As shown while waiting for Enter: the line's start lies above the screen,
  // so the cursor after the X stands on the top row.
  EXPECT_EQ(display.shown().cursor_row(), 1);
  EXPECT_EQ(display.shown().cursor_column(), 2);
  EXPECT_EQ(display.shown_row(1), "aaaaabbbbb");
  EXPECT_EQ(display.shown_row(2), "");
}

TEST_F(InputTest, CursorAfterTheLastColumnStandsOnTheNextRow) {
  console.print_line("one");
  console.screen().put(3, 1, 'Q');  // left over from earlier output
  keys.then(typed_keys(std::string(kWidth, 'w')));
  keys.then({kEnter});
  console.input_line();
  // While waiting after 20 characters the cursor was shown in column 1
  // below, on the blank written after the end of the line.
  EXPECT_EQ(display.shown().cursor_row(), 3);
  EXPECT_EQ(display.shown().cursor_column(), 1);
  EXPECT_EQ(display.shown_row(3), "");
  console.print_line("next");
  EXPECT_EQ(rows(), (Rows{"one", std::string(kWidth, 'w'), "", "next", "", ""}));
}

TEST_F(InputTest, CursorAfterTheLastColumnOnTheBottomRowScrolls) {
  for (const char* line : {"1", "2", "3", "4"}) console.print_line(line);
  type_line(std::string(kWidth, 'w'));
  console.input_line();
  EXPECT_EQ(rows(), (Rows{"3", "4", std::string(kWidth, 'w'), "", "", ""}));
  EXPECT_EQ(cursor(), Cursor(5, 1));
}

TEST_F(InputTest, LineBegunInPendingWrapStartsOnTheNextRow) {
  console.print_inline(std::string(kWidth, 'p'));
  type_line("ab");
  EXPECT_EQ(console.input_line(), "ab");
  EXPECT_EQ(rows(), (Rows{std::string(kWidth, 'p'), "ab", "", "", "", ""}));
  EXPECT_EQ(cursor(), Cursor(3, 1));
}

TEST_F(InputTest, EnterAwayFromTheEndEchoesAfterTheWholeLine) {
  // 25 characters on two rows, Enter pressed with the cursor on the first.
  std::vector<Key> batch = typed_keys(std::string(25, 'e'));
  batch.push_back(Key::scan(scan::kHome));
  batch.push_back(kEnter);
  keys.then(batch);
  EXPECT_EQ(console.input_line(), std::string(25, 'e'));
  console.print_line("next");
  EXPECT_EQ(rows(), (Rows{std::string(20, 'e'), "eeeee", "next", "", "", ""}));
}

TEST_F(InputTest, The256thCharacterOnlyBeeps) {
  keys.then(typed_keys(std::string(255, 'k')));
  keys.then({Key::character('k')});
  keys.then({kBackspace, kEnter});
  const Text line = console.input_line();
  EXPECT_EQ(line, std::string(254, 'k'));
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(InputTest, CursorShapeFollowsInsertMode) {
  keys.then({Key::character('a'), Key::scan(scan::kInsert)});
  keys.then({kEnter});
  console.input_line();
  EXPECT_EQ(display.shown().cursor_shape(), CursorShape::Insert);  // shown while waiting
  console.flush();
  EXPECT_EQ(display.shown().cursor_shape(), CursorShape::Overwrite);
}

TEST_F(InputTest, BreakLeavesTheLineOnScreenAndThrows) {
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
TEST_F(InputTest, UnfinishedLineReachesTheTranscript) {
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

TEST_F(InputTest, NoRoomForTheItemShowsTheMessageThenRedo) {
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

TEST_F(InputTest, OtherFailuresWhileTakingTheItemAreNotCaught) {
  console.use_item_rule(item_rule_raising_other);
  type_line("abc");
  EXPECT_THROW(console.input_answer(), Failure);
}

}  // namespace
}  // namespace mero

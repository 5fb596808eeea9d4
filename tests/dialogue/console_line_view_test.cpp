#include "dialogue/console_line_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_display.h"
#include "support/fake_keyboard.h"
#include "support/keys.h"
#include "support/small_console.h"

namespace mero {
namespace {

// The line being edited as the console shows it: from where editing began
// over the right edge onto the next rows, the cursor on the character it
// stands on, the viewport scrolled to keep the line in view.
class ConsoleLineViewTest : public SmallConsole {};

TEST_F(ConsoleLineViewTest, MaskedLineShowsOneStarPerCharacter) {
  keys.then({Key::character('s'), Key::character('e'), Key::character('x'), kBackspace,
             Key::character('c'), Key::character(' '), kEnter});
  EXPECT_EQ(console.input_line(Echo::Masked), "sec ");
  EXPECT_EQ(rows()[0], "****");
  EXPECT_EQ(display.transcript(), "****\n");
}

TEST_F(ConsoleLineViewTest, LongLineRunsOntoTheNextRowsAndScrolls) {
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

TEST(ConsoleLineView, LineLongerThanTheViewportKeepsItsEndInView) {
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

TEST_F(ConsoleLineViewTest, CursorAfterTheLastColumnStandsOnTheNextRow) {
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

TEST_F(ConsoleLineViewTest, CursorAfterTheLastColumnOnTheBottomRowScrolls) {
  for (const char* line : {"1", "2", "3", "4"}) console.print_line(line);
  type_line(std::string(kWidth, 'w'));
  console.input_line();
  EXPECT_EQ(rows(), (Rows{"3", "4", std::string(kWidth, 'w'), "", "", ""}));
  EXPECT_EQ(cursor(), Cursor(5, 1));
}

TEST_F(ConsoleLineViewTest, LineBegunInPendingWrapStartsOnTheNextRow) {
  console.print_inline(std::string(kWidth, 'p'));
  type_line("ab");
  EXPECT_EQ(console.input_line(), "ab");
  EXPECT_EQ(rows(), (Rows{std::string(kWidth, 'p'), "ab", "", "", "", ""}));
  EXPECT_EQ(cursor(), Cursor(3, 1));
}

TEST_F(ConsoleLineViewTest, EnterAwayFromTheEndEchoesAfterTheWholeLine) {
  // 25 characters on two rows, Enter pressed with the cursor on the first.
  std::vector<Key> batch = typed_keys(std::string(25, 'e'));
  batch.push_back(Key::scan(scan::kHome));
  batch.push_back(kEnter);
  keys.then(batch);
  EXPECT_EQ(console.input_line(), std::string(25, 'e'));
  console.print_line("next");
  EXPECT_EQ(rows(), (Rows{std::string(20, 'e'), "eeeee", "next", "", "", ""}));
}

TEST_F(ConsoleLineViewTest, CursorShapeFollowsInsertMode) {
  keys.then({Key::character('a'), Key::scan(scan::kInsert)});
  keys.then({kEnter});
  console.input_line();
  EXPECT_EQ(display.shown().cursor_shape(), CursorShape::Insert);  // shown while waiting
  console.flush();
  EXPECT_EQ(display.shown().cursor_shape(), CursorShape::Overwrite);
}

}  // namespace
}  // namespace mero

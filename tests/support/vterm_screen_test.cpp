// The emulator wrapper itself: other tests trust what it reads back.
#include "support/vterm_screen.h"

#include <gtest/gtest.h>

namespace mero {
namespace {

TEST(VtermScreen, ReadsRowsCursorAndGlyphs) {
  VtermScreen vt(4, 10);
  // The address 3;2 skips column 1, so row 3 opens with a blank cell. Three glyphs and two spaces
  // then fill columns 2 to 6, leaving the cursor at column 7.
  vt.feed("ab\x1b[3;2H\u263A\u2190x  ");
  EXPECT_EQ(vt.row_text(1), "ab        ");
  EXPECT_EQ(vt.row_trimmed(3), " \u263A\u2190x");
  EXPECT_EQ(vt.cell_text(3, 3), "\u2190");
  EXPECT_EQ(vt.cursor_row(), 3);
  EXPECT_EQ(vt.cursor_column(), 7);
  EXPECT_TRUE(screen_shows(vt, {"ab", "", " \u263A\u2190x"}));
  EXPECT_FALSE(screen_shows(vt, {"ab", "", " \u263A\u2190"}));
  // Row 3 still holds text that this list leaves out: a matching start is not enough.
  EXPECT_FALSE(screen_shows(vt, {"ab"}));
}

TEST(VtermScreen, CursorShapeBellAndStyle) {
  VtermScreen vt(3, 5);
  EXPECT_EQ(vt.cursor_shape(), VtermCursorShape::Block);
  vt.feed("\x1b[4 q");
  EXPECT_EQ(vt.cursor_shape(), VtermCursorShape::Underline);
  EXPECT_FALSE(vt.cursor_blinking());
  vt.feed("\x1b[6 q");
  EXPECT_EQ(vt.cursor_shape(), VtermCursorShape::Bar);
  vt.feed("\x1b[0 q");
  EXPECT_EQ(vt.cursor_shape(), VtermCursorShape::Block);
  vt.feed("\a\a");
  EXPECT_EQ(vt.bells(), 2);
  EXPECT_EQ(vt.replies(), "");
  // CSI 6n asks where the cursor is. Nothing has been printed yet, so the answer is row 1, column
  // 1.
  vt.feed("\x1b[6n");
  EXPECT_EQ(vt.replies(), "\x1b[1;1R");
  vt.feed("a\x1b[7mb\x1b[m");
  EXPECT_FALSE(vt.cell_styled(1, 1));
  EXPECT_TRUE(vt.cell_styled(1, 2));
}

}  // namespace
}  // namespace mero

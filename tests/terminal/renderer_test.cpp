#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/vterm_screen.h"
#include "terminal/cp437.h"

namespace mero::terminal {
namespace {

// The terminal shows what fits of the model, blank elsewhere, and its cursor
// stands on the model's cursor (held inside the terminal).
testing::AssertionResult shows_model(const VtermScreen& vt, const Screen& model) {
  for (int r = 1; r <= vt.rows(); ++r) {
    for (int c = 1; c <= vt.cols(); ++c) {
      const bool inside = r <= model.height() && c <= model.width();
      const std::string want{inside ? cp437_utf8(model.cell(r, c)) : " "};
      if (vt.cell_text(r, c) != want) {
        return testing::AssertionFailure() << "cell " << r << "," << c << " shows \""
                                           << vt.cell_text(r, c) << "\", expected \"" << want
                                           << "\"\n" << vt.dump();
      }
    }
  }
  const int row = std::min(model.cursor_row(), vt.rows());
  const int column = std::min(model.cursor_column(), vt.cols());
  if (vt.cursor_row() != row || vt.cursor_column() != column) {
    return testing::AssertionFailure() << "cursor expected at " << row << "," << column << "\n"
                                       << vt.dump();
  }
  return testing::AssertionSuccess();
}

// A model, a renderer and an emulator of the same size, wired together.
// With `line_feed_returns` the emulator gets each LF as CR LF, as a terminal
// whose output processing turns LF into CR LF delivers it, and the renderer
// is told so.
struct Rig {
  Rig(int width, int height, bool line_feed_returns = false)
      : model(width, height), renderer(width, height), vt(height, width) {
    renderer.set_line_feed_returns(line_feed_returns);
    vt.add_cr_before_lf(line_feed_returns);
  }

  // Renders the model and feeds the bytes to the emulator; returns them.
  std::string show() {
    const std::string bytes = renderer.render(model);
    vt.feed(bytes);
    return bytes;
  }
  void resize(int width, int height) {
    vt.resize(height, width);
    vt.feed(renderer.resize(width, height));
  }
  void write(int row, int column, std::string_view text) {
    for (const char c : text) model.put(row, column++, static_cast<std::uint8_t>(c));
  }

  Screen model;
  Renderer renderer;
  VtermScreen vt;
};

TEST(Renderer, ScreenFoundAtStartStaysUntilTheFirstClear) {
  Rig rig(20, 5);
  rig.vt.feed("found at start\r\n$ ");
  rig.write(2, 1, "early");
  rig.model.set_cursor(3, 3);
  EXPECT_EQ(rig.show(), "");
  EXPECT_TRUE(screen_shows(rig.vt, {"found at start", "$"}));

  rig.model.clear();
  rig.write(1, 1, "Hello");
  rig.model.set_cursor(1, 6);
  const std::string bytes = rig.show();
  EXPECT_EQ(bytes.rfind("\x1b[1;4r\x1b[m\x1b[?7h\x1b[?1h\x1b=\x1b[?2004h\x1b[H\x1b[2J", 0), 0u) << bytes;
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
}

TEST(Renderer, UnchangedFrameSendsNothing) {
  Rig rig(20, 5);
  rig.model.clear();
  rig.write(1, 1, "abc");
  rig.show();
  EXPECT_EQ(rig.show(), "");
}

// One character typed at the terminal's cursor costs exactly its glyph.
TEST(Renderer, TypedCharacterCostsItsGlyphOnly) {
  struct Case {
    std::uint8_t byte;
    const char* bytes;
  };
  for (const Case& c : {Case{'x', "x"}, Case{0x01, "\u263A"}, Case{0x1B, "\u2190"},
                        Case{0xE1, "\u00DF"}}) {
    Rig rig(20, 5);
    rig.model.clear();
    rig.write(2, 1, "? ");
    rig.model.set_cursor(2, 3);
    rig.show();
    rig.model.put(2, 3, c.byte);
    rig.model.set_cursor(2, 4);
    EXPECT_EQ(rig.show(), c.bytes) << int(c.byte);
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
  }
}

// Backspace at the end of a line: back one, blank, back one again.
TEST(Renderer, BackspaceAtTheEndCostsThreeBytes) {
  Rig rig(20, 5);
  rig.model.clear();
  rig.write(2, 1, "abc");
  rig.model.set_cursor(2, 4);
  rig.show();
  rig.model.put(2, 3, ' ');
  rig.model.set_cursor(2, 3);
  EXPECT_EQ(rig.show(), "\b \b");
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  rig.model.set_cursor(2, 1);
  EXPECT_EQ(rig.show(), "\r");
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
}

TEST(Renderer, CellsAcrossAShortGapAreReachedCheaply) {
  Rig rig(80, 25);
  rig.model.clear();
  rig.write(3, 1, "abcdefgh");
  rig.model.set_cursor(3, 1);
  rig.show();
  rig.write(3, 1, "X");
  rig.write(3, 3, "Y");  // one unchanged cell between: rewritten, not a move
  rig.model.set_cursor(3, 4);
  EXPECT_EQ(rig.show(), "XbY");
  rig.model.put(20, 70, 'Z');
  rig.model.set_cursor(20, 71);
  EXPECT_EQ(rig.show(), "\x1b[20;70HZ");
  rig.model.set_cursor(20, 1);
  EXPECT_EQ(rig.show(), "\r");
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
}

// The cell where the cursor ends is saved as the drawing leaves it for
// another row and gone back to where a position would cost more, also to
// draw that cell itself: the save goes out whenever a way back is taken,
// even when the last move is another one. Otherwise the terminal goes back
// to whatever place it kept before (its home, or the end of an earlier
// frame) and the glyph lands there. After a glyph in the last column the
// way back is a position: a restore onto the same cell leaves the wrap
// pending in libvterm, and the next glyph typed there lands on the row below.
TEST(Renderer, ThePlaceSavedIsTheOneGoneBackTo) {
  struct Case {
    const char* name;
    bool saved_before;  // an earlier frame saved another place
    int column;         // of the cursor, on row 6
    std::vector<std::pair<int, int>> changed;
    std::string bytes;
  };
  const Case cases[] = {
      {"the cell drawn, then a step back", false, 1, {{1, 1}, {6, 1}},
       "\x1b" "7\x1b[HX\x1b" "8X\b"},
      {"after a frame that saved elsewhere", true, 1, {{1, 1}, {6, 1}},
       "\x1b" "7\x1b[HX\x1b" "8X\b"},
      {"the cell drawn, a row below, back", true, 1, {{1, 1}, {6, 1}, {7, 1}},
       "\x1b" "7\x1b[HX\x1b" "8X\r\nX\x1b" "8"},
      {"the cell drawn in the last column", false, 20, {{1, 1}, {6, 20}},
       "\x1b" "7\x1b[HX\x1b" "8X\x1b[6;20H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(20, 8);
    rig.model.clear();
    rig.write(1, 1, "Enter the text.");
    for (int row = 2; row <= 7; ++row) rig.write(row, 1, "line " + std::to_string(row));
    rig.model.set_cursor(6, c.column);
    rig.show();
    if (c.saved_before) {
      // A cell drawn on row 7 and the cursor back on row 3 by its save.
      rig.model.set_cursor(3, 2);
      rig.show();
      rig.write(7, 1, "L");
      ASSERT_NE(rig.show().find("\x1b" "8"), std::string::npos);
      ASSERT_TRUE(shows_model(rig.vt, rig.model));
      rig.model.set_cursor(6, c.column);
      rig.show();
    }
    for (const auto& [row, column] : c.changed) rig.model.put(row, column, 'X');
    const std::string bytes = rig.show();
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
    EXPECT_EQ(bytes, c.bytes);
    // Typed over next: the glyph lands on the cursor's cell.
    rig.model.put(6, c.column, 'Y');
    rig.show();
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
  }
}

// After a glyph in the last column the terminal is in the pending wrap
// state, where terminals differ on what a move does but agree that the next
// glyph goes to column 1 of the row below. That glyph goes out alone when
// the wrap cannot scroll; anything else starts with an absolute move.
TEST(Renderer, GlyphsRunOnOverTheRightEdge) {
  struct Case {
    const char* name;
    int term_height;
    int row, column;   // where the text starts, running over the right edge
    std::string text;  // drawn over the blank rows 2 to 5
    int other_row;     // a cell drawn too, if not 0
    int cursor_row, cursor_column;
    std::string bytes;
  };
  const Case cases[] = {
      {"over one edge", 6, 2, 15, "ABCDEFGH", 0, 3, 3, "ABCDEFGH"},
      {"over two edges", 6, 2, 15, "ABCDEF" + std::string(20, '-') + "GHI", 0, 4, 4,
       "ABCDEF" + std::string(20, '-') + "GHI"},
      // A blank already shown in the last column is written again to get there.
      {"over an edge with a blank in the last column", 6, 2, 15, "ABCDE GH", 0, 3, 3,
       "ABCDE GH"},
      // Inside the scroll region CR LF reaches the start of the next row.
      {"over an edge with two blanks there", 6, 2, 15, "ABCD  GH", 0, 3, 3, "ABCD\r\nGH"},
      {"over an edge with four blanks there", 6, 2, 13, "ABCD    GH", 0, 3, 3,
       "ABCD\r\nGH"},
      {"a cell at the start of the next row", 6, 2, 10, "AB", 3, 3, 2, "AB\r\nZ"},
      {"a cell at the start of the row after it", 6, 2, 10, "AB", 4, 4, 2, "AB\r\n\nZ"},
      // From the pending wrap, the glyph shown at the start of the next row
      // is printed again and the cursor steps back onto it.
      {"the cursor next, at the start of the row below", 6, 2, 15, "ABCDEF", 0, 3, 1,
       "ABCDEF \b"},
      {"the cursor next, on the row below", 6, 2, 15, "ABCDEF", 0, 3, 4, "ABCDEF   "},
      {"the cursor next, back on the edge", 6, 2, 15, "ABCDEF", 0, 2, 20, "ABCDEF\x1b[2;20H"},
      {"a cell elsewhere next", 6, 2, 15, "ABCDEF", 4, 4, 2, "ABCDEF\x1b[4HZ"},
      {"the edge at the bottom of the scroll region", 6, 5, 15, "ABCDEF", 6, 6, 2,
       "ABCDEF\x1b[6HZ"},
      {"a blank in the last column at the bottom of the region", 6, 5, 15, "ABCDE ", 6, 6, 2,
       "ABCDE\x1b[6HZ"},
      {"the edge at the bottom, the cursor there", 6, 5, 15, "ABCDEF", 0, 5, 20,
       "ABCDEF\x1b[5;20H"},
      {"no scroll region on the terminal", 4, 2, 15, "ABCDEFGH", 0, 3, 3,
       "ABCDEF\x1b[3HGH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen model(20, 6);
    Renderer renderer(20, c.term_height);
    VtermScreen vt(c.term_height, 20);
    model.clear();
    for (int i = 0; const char glyph : std::string_view("Enter the text.")) {
      model.put(1, ++i, static_cast<std::uint8_t>(glyph));
    }
    model.set_cursor(c.row, c.column);
    vt.feed(renderer.render(model));
    for (int i = 0; const char glyph : c.text) {
      const int cell = c.column - 1 + i++;
      model.put(c.row + cell / 20, 1 + cell % 20, static_cast<std::uint8_t>(glyph));
    }
    if (c.other_row != 0) model.put(c.other_row, 1, 'Z');
    model.set_cursor(c.cursor_row, c.cursor_column);
    vt.forget_damage();
    const std::string bytes = renderer.render(model);
    vt.feed(bytes);
    EXPECT_EQ(bytes, c.bytes);
    // Row 1 too: nothing scrolled.
    EXPECT_TRUE(shows_model(vt, model));
    if (c.term_height == 6 && c.other_row != 6) {
      EXPECT_FALSE(vt.row_damaged(6));
    }
  }
}

// Glyphs run on over the right edge only with automatic margins, which a
// program run before, or the shell during a stop, may have switched off.
TEST(Renderer, TurnsAutomaticMarginsOnWhenItTakesTheTerminal) {
  const auto type_over_the_edge = [](Rig& rig, int row) {
    rig.write(row, 15, "ABCDEF");
    rig.write(row + 1, 1, "GH");
    rig.model.set_cursor(row + 1, 3);
    EXPECT_EQ(rig.show(), "ABCDEFGH");
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
  };
  Rig rig(20, 6);
  rig.vt.feed("\x1b[?7l");
  rig.model.clear();
  rig.model.set_cursor(2, 15);
  rig.show();
  type_over_the_edge(rig, 2);

  rig.model.set_cursor(3, 15);
  rig.show();
  rig.vt.feed(rig.renderer.release());
  rig.vt.feed("\x1b[?7l");
  rig.vt.feed(rig.renderer.resume());
  type_over_the_edge(rig, 3);
}

TEST(Renderer, ViewportScrollsInsideTheRegionAndTheLastRowStays) {
  Rig rig(20, 5);
  rig.model.clear();
  for (int r = 1; r <= 4; ++r) rig.write(r, 1, "row " + std::to_string(r));
  rig.write(5, 1, "last row");
  rig.show();
  rig.model.scroll_viewport();
  rig.write(4, 1, "row 5");
  rig.model.set_cursor(4, 6);
  const std::string bytes = rig.show();
  EXPECT_TRUE(screen_shows(rig.vt, {"row 2", "row 3", "row 4", "row 5", "last row"}));
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  // The terminal scrolled: rows 1 to 3 were not drawn again.
  EXPECT_EQ(bytes, "\x1b[4H\x1b" "Drow 5");

  for (int i = 0; i < 7; ++i) rig.model.scroll_viewport();  // more than the viewport holds
  rig.write(4, 1, "end");
  rig.show();
  EXPECT_TRUE(screen_shows(rig.vt, {"", "", "", "end", "last row"}));
}

// A 20x5 console scrolls its viewport of rows 1..4 inside the scroll region
// 1..4 of the terminal: one index per row scrolled, up to the region's
// height, also on a terminal of 4 rows, where the region just fits. A scroll
// repainted cell by cell, or by a row too few or too many, shows the same
// screen; only the bytes tell.
TEST(Renderer, ScrollsTheRegionByIndexUpToItsHeight) {
  const struct {
    int terminal_rows;
    int scrolled;
    std::size_t indexes;
  } cases[] = {
      {5, 1, 1}, {5, 4, 4}, {5, 7, 4}, {4, 1, 1}, {4, 4, 4}, {4, 7, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scrolled) + " rows on a terminal of " +
                 std::to_string(c.terminal_rows));
    Rig rig(20, 5);
    rig.model.clear();
    for (int r = 1; r <= 4; ++r) rig.write(r, 1, "row " + std::to_string(r));
    rig.show();
    if (c.terminal_rows != 5) rig.resize(20, c.terminal_rows);
    for (int i = 0; i < c.scrolled; ++i) rig.model.scroll_viewport();
    rig.write(4, 1, "new");
    rig.model.set_cursor(4, 4);
    const std::string bytes = rig.show();
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
    std::size_t indexes = 0;
    for (std::size_t at = bytes.find("\x1b" "D"); at != std::string::npos;
         at = bytes.find("\x1b" "D", at + 1)) {
      ++indexes;
    }
    EXPECT_EQ(indexes, c.indexes) << testing::PrintToString(bytes);
  }
}

// A console of two rows has a viewport of one row: a scroll region of one
// row is none (terminals ignore it, and the last row would scroll away), so
// its scrolls are drawn cell by cell. From three rows on a region is set.
TEST(Renderer, AViewportOfOneRowHasNoScrollRegion) {
  const struct {
    int height;
    bool region;
  } cases[] = {{2, false}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " rows");
    Rig rig(20, c.height);
    rig.model.clear();
    for (int r = 1; r < c.height; ++r) rig.write(r, 1, "row " + std::to_string(r));
    rig.write(c.height, 1, "last row");
    std::string bytes = rig.show();
    rig.model.scroll_viewport();
    rig.write(c.height - 1, 1, "next");
    bytes += rig.show();
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
    EXPECT_EQ(rig.vt.row_trimmed(c.height), "last row");
    const std::string region = "\x1b[1;" + std::to_string(c.height - 1) + "r";
    EXPECT_EQ(bytes.find(region) != std::string::npos, c.region) << testing::PrintToString(bytes);
  }
}

TEST(Renderer, ClearAfterContent) {
  Rig rig(20, 5);
  rig.model.clear();
  rig.write(1, 1, "first");
  rig.write(4, 10, "screen");
  rig.show();
  rig.model.clear();
  rig.write(1, 1, "second");
  rig.model.set_cursor(2, 1);
  EXPECT_EQ(rig.show(), "\x1b[H\x1b[2Jsecond\r\n");
  EXPECT_TRUE(screen_shows(rig.vt, {"second"}));
}

// Bytes of a text never act on the terminal: every one is a glyph, and the
// only escape sequences are the renderer's own.
TEST(Renderer, HostileBytesShowAsGlyphs) {
  Rig rig(40, 10);
  rig.model.clear();
  for (int b = 0; b < 256; ++b) rig.model.put(1 + b / 32, 1 + b % 32, static_cast<std::uint8_t>(b));
  rig.write(9, 1, "\x1b]52;c;aGk=\x07\x1b[6n\x9b" "2J\x1b[?1049h");
  rig.model.set_cursor(9, 25);
  const std::string bytes = rig.show();
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  EXPECT_EQ(rig.vt.bells(), 0);
  EXPECT_EQ(rig.vt.replies(), "");
  EXPECT_FALSE(rig.vt.alternate_screen());
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 40; ++c) EXPECT_FALSE(rig.vt.cell_styled(r, c)) << r << "," << c;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      ASSERT_LT(i + 1, bytes.size());
      EXPECT_NE(std::string_view("[D=78").find(bytes[i + 1]), std::string_view::npos) << "at " << i;
    } else if (byte != '\r' && byte != '\n' && byte != '\b') {  // the renderer's own moves
      EXPECT_GE(byte, 0x20) << "control byte " << int(byte) << " at " << i;
    }
  }
}

TEST(Renderer, CursorShapeSentOnChangeOnly) {
  Rig rig(20, 5);
  rig.renderer.keep_found_style(2);
  rig.model.clear();
  EXPECT_NE(rig.show().find("\x1b[4 q"), std::string::npos);
  EXPECT_EQ(rig.vt.cursor_shape(), VtermCursorShape::Underline);
  EXPECT_EQ(rig.show(), "");
  rig.model.set_cursor_shape(CursorShape::Insert);
  EXPECT_EQ(rig.show(), "\x1b[6 q");
  EXPECT_EQ(rig.vt.cursor_shape(), VtermCursorShape::Bar);
  rig.model.set_cursor_shape(CursorShape::Overwrite);
  EXPECT_EQ(rig.show(), "\x1b[4 q");
  rig.vt.feed(rig.renderer.release());
  EXPECT_EQ(rig.vt.cursor_shape(), VtermCursorShape::Block);
}

// Keypad transmit mode and bracketed paste are on while the run has the
// terminal, off whenever it gives it back. The cursor's shape is set only on
// a terminal that told its own, which every end gives back; one that never
// told it gets no shape at all (a DECSCUSR would leave its cursor blinking).
TEST(Renderer, InputModesWhileItHasTheTerminalAndTheStyleFoundAfter) {
  constexpr std::string_view kModesOn = "\x1b[?1h\x1b=\x1b[?2004h";
  constexpr std::string_view kModesOff = "\x1b[?2004l\x1b[?1l\x1b>";
  const struct {
    std::optional<std::uint8_t> found;
    std::string_view given_back;
    bool blinking;
  } cases[] = {{std::nullopt, "", true}, {2, "\x1b[2 q", false}, {5, "\x1b[5 q", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found ? int(*c.found) : -1);
    Rig rig(20, 5);
    if (c.found) rig.renderer.keep_found_style(*c.found);
    rig.model.clear();
    rig.write(1, 1, "abc");
    const std::string shown = rig.show();
    EXPECT_NE(shown.find(kModesOn), std::string::npos);
    rig.model.set_cursor_shape(CursorShape::Insert);
    const std::string insert = rig.show();
    EXPECT_EQ(insert.find(" q") != std::string::npos, c.found.has_value()) << insert;
    rig.model.set_cursor_shape(CursorShape::Overwrite);
    rig.show();

    const std::string sudden = rig.renderer.sudden_finish();
    EXPECT_TRUE(sudden.ends_with(std::string(c.given_back) + std::string(kModesOff))) << sudden;
    const std::string released = rig.renderer.release();
    EXPECT_TRUE(released.ends_with(std::string(c.given_back) + std::string(kModesOff))) << released;
    EXPECT_EQ(released.find(kModesOn), std::string::npos) << released;
    rig.vt.feed(released);
    EXPECT_EQ(rig.vt.cursor_blinking(), c.blinking);

    const std::string resumed = rig.renderer.resume();
    EXPECT_NE(resumed.find(kModesOn), std::string::npos) << resumed;
    rig.vt.feed(resumed);
    EXPECT_EQ(rig.vt.cursor_blinking(), !c.found && c.blinking);

    const std::string finished = rig.renderer.finish();
    EXPECT_TRUE(finished.ends_with(std::string(c.given_back) + std::string(kModesOff))) << finished;
    if (!c.found) {
      EXPECT_EQ((shown + resumed + finished).find(" q"), std::string::npos);
    }
  }
}

// The style is told once the first frame may be out already: the frame's
// shape follows at once, not with the next key.
TEST(Renderer, TheShapeFollowsOnceTheStyleIsKnown) {
  Rig rig(20, 5);
  EXPECT_EQ(rig.renderer.keep_found_style(2), "") << "nothing drawn yet";
  Rig late(20, 5);
  late.model.clear();
  late.model.set_cursor_shape(CursorShape::Insert);
  late.show();
  EXPECT_EQ(late.renderer.keep_found_style(2), "\x1b[6 q");
  EXPECT_EQ(late.show(), "");
  late.vt.feed(late.renderer.release());
  EXPECT_EQ(late.renderer.keep_found_style(3), "") << "the terminal is given back";
}

TEST(Renderer, ReleaseGivesTheTerminalBackAndResumeRepaints) {
  Rig rig(20, 5);
  rig.renderer.keep_found_style(2);
  rig.model.clear();
  rig.write(1, 1, "Enter the text.");
  rig.write(2, 1, "abc");
  rig.model.set_cursor(2, 4);
  rig.show();

  const std::string bytes = rig.renderer.release();
  EXPECT_EQ(bytes.rfind("\x1b[r", 0), 0u) << bytes;
  rig.vt.feed(bytes);
  EXPECT_EQ(rig.vt.cursor_row(), 2);
  EXPECT_EQ(rig.vt.cursor_column(), 4);
  EXPECT_EQ(rig.vt.cursor_shape(), VtermCursorShape::Block);
  EXPECT_EQ(rig.renderer.release(), "");

  // The shell writes over the screen; the console goes on meanwhile.
  rig.vt.feed("\x1b[H\x1b[2J$ fg\r\n\x1b[7mjunk");
  rig.write(2, 4, "d");
  rig.model.set_cursor(2, 5);
  EXPECT_EQ(rig.show(), "");

  rig.vt.feed(rig.renderer.resume());
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  EXPECT_EQ(rig.vt.cursor_shape(), VtermCursorShape::Underline);
  // The scroll region is back: a scroll leaves the last row alone.
  rig.write(5, 1, "bottom");
  rig.show();
  rig.model.scroll_viewport();
  rig.show();
  EXPECT_TRUE(screen_shows(rig.vt, {"abcd", "", "", "", "bottom"}));
}

// A stop from outside (SIGSTOP) gives no chance to release the terminal; the
// shell may change the cursor's shape meanwhile. Taking the terminal again
// must set the shape anew, not trust the one last sent.
TEST(Renderer, ResumeWithoutReleaseSetsTheCursorShapeAgain) {
  for (const CursorShape shape : {CursorShape::Overwrite, CursorShape::Insert}) {
    Rig rig(20, 5);
    rig.renderer.keep_found_style(2);
    rig.model.clear();
    rig.model.set_cursor_shape(shape);
    rig.show();
    rig.vt.feed("\x1b[2 q");  // the shell's steady block
    rig.vt.feed(rig.renderer.resume());
    EXPECT_EQ(rig.vt.cursor_shape(), shape == CursorShape::Overwrite ? VtermCursorShape::Underline
                                                                     : VtermCursorShape::Bar);
  }
}

// The console shows in the terminal's default colours, whatever colours or
// attributes were left in force before the start or during a stop.
TEST(Renderer, DrawsInDefaultColoursWhateverWasLeftInForce) {
  const auto plain = [](const VtermScreen& vt) {
    for (int r = 1; r <= vt.rows(); ++r) {
      for (int c = 1; c <= vt.cols(); ++c) {
        if (vt.cell_styled(r, c)) return testing::AssertionFailure() << "cell " << r << "," << c;
      }
    }
    return testing::AssertionSuccess();
  };
  Rig rig(20, 5);
  rig.vt.feed("\x1b[1;7;31;44m");  // bold, reverse, red on blue
  rig.model.clear();
  rig.write(1, 1, "Enter the text.");
  rig.model.set_cursor(2, 1);
  rig.show();
  EXPECT_TRUE(plain(rig.vt));

  rig.vt.feed(rig.renderer.release());
  rig.vt.feed("\x1b[4;42m");  // the shell's underline on green
  rig.vt.feed(rig.renderer.resume());
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  EXPECT_TRUE(plain(rig.vt));
}

// Every way the run gives the terminal back turns keypad transmit mode off
// and puts the cursor style found back: a stop, the end, and what a fatal
// signal's handler sends.
TEST(Renderer, EveryEndTurnsKeypadModeOff) {
  const struct {
    const char* name;
    std::string (*end)(Renderer&);
  } ends[] = {
      {"release", [](Renderer& r) { return r.release(); }},
      {"finish", [](Renderer& r) { return r.finish(); }},
      {"sudden finish", [](Renderer& r) { return r.sudden_finish(); }},
  };
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    Rig rig(20, 5);
    rig.renderer.keep_found_style(2);
    rig.model.clear();
    rig.write(1, 1, "abc");
    ASSERT_NE(rig.show().find("\x1b[?1h\x1b="), std::string::npos);
    const std::string given_back = e.end(rig.renderer);
    EXPECT_NE(given_back.find("\x1b[2 q"), std::string::npos) << visible(given_back);
    EXPECT_NE(given_back.find("\x1b[?1l\x1b>"), std::string::npos) << visible(given_back);
  }
}

// What a fatal signal's handler sends follows every frame: the cursor goes
// to the start of the row below the last glyph shown, or below the cursor.
TEST(Renderer, SuddenFinishMovesBelowTheOutputOfTheLastFrame) {
  Rig rig(20, 6);
  rig.renderer.keep_found_style(0);
  EXPECT_EQ(rig.renderer.sudden_finish(), "") << "nothing drawn yet";
  const auto below = [](std::string_view move) {
    return "\x1b[r" + std::string(move) + "\x1b[0 q\x1b[?2004l\x1b[?1l\x1b>";
  };
  const struct {
    const char* name;
    std::function<void(Rig&)> change;
    std::string sent;
  } steps[] = {
      {"Home on a line of two rows",
       [](Rig& r) {
         r.model.clear();
         r.write(1, 1, "Question");
         r.write(2, 1, std::string(20, 'x'));
         r.write(3, 1, "yy");
         r.model.set_cursor(2, 1);
       },
       below("\x1b[4H")},
      {"its second row erased", [](Rig& r) { r.write(3, 1, "  "); }, below("\x1b[3H")},
      {"a row of control-code glyphs below",
       [](Rig& r) { r.write(3, 1, std::string(20, '\x01')); }, below("\x1b[4H")},
      {"and erased again", [](Rig& r) { r.write(3, 1, std::string(20, ' ')); }, below("\x1b[3H")},
      {"the cursor below the output", [](Rig& r) { r.model.set_cursor(5, 4); }, below("\x1b[5H")},
      {"a glyph on the last row", [](Rig& r) { r.write(6, 20, "z"); }, below("\x1b[6H")},
      {"a clear", [](Rig& r) { r.model.clear(); r.model.set_cursor(1, 1); }, below("\x1b[H")},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(rig);
    rig.show();
    EXPECT_EQ(rig.renderer.sudden_finish(), step.sent);
  }
  rig.vt.feed(rig.renderer.finish());
  EXPECT_EQ(rig.renderer.sudden_finish(), "") << "the terminal is given back";
}

TEST(Renderer, ReleaseBeforeTheFirstClearLeavesTheTerminalAlone) {
  Rig rig(20, 5);
  EXPECT_EQ(rig.renderer.release(), "");
  EXPECT_EQ(rig.renderer.resume(), "");
  EXPECT_EQ(rig.renderer.resize(30, 10), "");
}

TEST(Renderer, ResizeSmallerThenBiggerShowsWhatFits) {
  Rig rig(20, 5);
  rig.model.clear();
  rig.write(1, 1, "0123456789abcdefghij");
  rig.write(2, 1, "second row");
  rig.model.set_cursor(4, 15);
  rig.show();

  rig.resize(8, 3);
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  // The region of rows 1..4 does not fit in 3 rows: scrolls are repainted.
  rig.model.scroll_viewport();
  rig.write(4, 1, "new");
  rig.model.set_cursor(4, 4);
  rig.show();
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  rig.write(1, 8, "Q");
  rig.model.set_cursor(1, 9);
  rig.show();
  EXPECT_TRUE(shows_model(rig.vt, rig.model));

  rig.resize(30, 8);
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  rig.model.scroll_viewport();
  rig.show();
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  EXPECT_TRUE(screen_shows(rig.vt, {"", "", "new"}));
}

TEST(Renderer, ResizeToOneCellDoesNotBreak) {
  Rig rig(20, 5);
  rig.model.clear();
  rig.write(3, 3, "x");
  rig.show();
  rig.resize(1, 1);
  rig.model.scroll_viewport();
  rig.show();
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  rig.resize(20, 5);
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
}

// A line laid out as the console lays out an edited line: from (row, 1) on,
// over the right edge onto the next rows; `blanks` more cells are cleared
// behind it, where a longer line stood before.
void lay_line(Screen& model, int row, std::string_view text, int blanks) {
  const auto put = [&](std::size_t index, std::uint8_t byte) {
    model.put(row + static_cast<int>(index) / model.width(),
              1 + static_cast<int>(index) % model.width(), byte);
  };
  for (std::size_t i = 0; i < text.size(); ++i) put(i, static_cast<std::uint8_t>(text[i]));
  for (int i = 0; i < blanks; ++i) put(text.size() + static_cast<std::size_t>(i), ' ');
}

void place_in_line(Screen& model, int row, std::size_t index) {
  model.set_cursor(row + static_cast<int>(index) / model.width(),
                   1 + static_cast<int>(index) % model.width());
}

// Feeds the bytes to the emulator and checks every row shift (insert or
// delete characters) where it takes effect: on a row of the scroll region,
// never the last row.
testing::AssertionResult feed_checking_shifts(VtermScreen& vt, std::string_view bytes,
                                              int last_row) {
  std::size_t fed = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
    if (end == bytes.size() || (bytes[end] != '@' && bytes[end] != 'P')) continue;
    vt.feed(bytes.substr(fed, at - fed));
    fed = at;
    if (vt.cursor_row() >= last_row) {
      return testing::AssertionFailure() << "a row shift on row " << vt.cursor_row() << "\n"
                                         << vt.dump();
    }
  }
  vt.feed(bytes.substr(fed));
  return testing::AssertionSuccess();
}

// The line `before` laid out from (row, 1) and shown, then `after` in its
// place: the bytes of that step, which the emulator gets, every row shift
// checked; the emulator must show the model then.
std::string edit_step(Rig& rig, int row, const std::string& before, std::size_t cursor_before,
                      const std::string& after, std::size_t cursor_after) {
  lay_line(rig.model, row, before, 0);
  place_in_line(rig.model, row, cursor_before);
  rig.show();
  lay_line(rig.model, row, after,
           std::max(0, static_cast<int>(before.size()) - static_cast<int>(after.size())));
  place_in_line(rig.model, row, cursor_after);
  const std::string bytes = rig.renderer.render(rig.model);
  EXPECT_TRUE(feed_checking_shifts(rig.vt, bytes, rig.model.height()));
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
  return bytes;
}

// Characters inserted into or deleted from a line: the terminal shifts the
// row itself and only the new cells are drawn. Each row of a wrapped line is
// shifted on its own and takes the cell carried over its edge.
TEST(Renderer, InsertAndDeleteShiftTheRow) {
  struct Case {
    const char* name;
    int row;  // where the line starts, in column 1
    std::string before;
    std::size_t cursor_before;
    std::string after;
    std::size_t cursor_after;
    std::string bytes;  // what the step costs
  };
  const std::string ten = "abcdefghij";
  const std::string full = "abcdefghijklmnopqrst";           // exactly one row of 20
  const std::string two_rows = full + "ABCDEFGHIJ";           // 30 over two rows
  const std::string three_rows = two_rows + "0123456789KLMNOPQRST" + "uvw";  // 53 over three
  const Case cases[] = {
      {"insert 1 at the start", 2, ten, 0, "X" + ten, 1, "\x1b[@X"},
      {"insert 3 at the start", 2, ten, 0, "XYZ" + ten, 3, "\x1b[3@XYZ"},
      {"insert 1 in the middle", 2, ten, 5, "abcdeXfghij", 6, "\x1b[@X"},
      {"insert 3 in the middle", 2, ten, 5, "abcdeXYZfghij", 8, "\x1b[3@XYZ"},
      // The shift starts at the first changed cell, past the inserted 'c';
      // the cell opened up is blank, not a copy of the one before it.
      {"insert the character before it", 2, ten, 3, "abccdefghij", 3, "\x1b[@c\b"},
      {"insert 1 at the end", 2, ten, 10, ten + "X", 11, "X"},
      {"delete 1 at the start", 2, ten, 0, "bcdefghij", 0, "\x1b[P"},
      {"delete 3 at the start", 2, ten, 0, "defghij", 0, "\x1b[3P"},
      {"delete 1 in the middle", 2, ten, 5, "abcdeghij", 5, "\x1b[P"},
      {"delete 3 in the middle", 2, ten, 4, "abcdhij", 4, "\x1b[3P"},
      {"backspace in the middle", 2, ten, 6, "abcdeghij", 5, "\b\x1b[P"},
      {"backspace at the end", 2, ten, 10, "abcdefghi", 9, "\b \b"},
      // Pulling blanks in from the right is one byte shorter than blanking
      // three cells and stepping back.
      {"delete 3 at the end", 2, ten, 7, "abcdefg", 7, "\x1b[2P \b"},
      {"delete 1 before the last", 2, ten, 8, "abcdefghj", 8, "\x1b[P"},
      // The place where the cursor ends is saved as the drawing leaves it
      // for the next row, and restored at the end, where a position would
      // cost more.
      {"insert into a full row", 2, full, 3, "abcXdefghijklmnopqrst", 4,
       "\x1b[@X\x1b" "7\r\nt\x1b" "8"},
      {"delete from a full row", 2, full, 3, "abcefghijklmnopqrst", 3, "\x1b[P"},
      // The cell carried over the edge is printed by the pending wrap; the
      // shift on the next row is reached from there by printing its first
      // glyph again and stepping back, or by CR LF.
      {"insert in the last column", 2, full, 19, full.substr(0, 19) + "Xt", 20, "Xt\b"},
      {"delete in the last column", 2, two_rows, 19, full.substr(0, 19) + two_rows.substr(20), 19,
       "AA\b\x1b[P\x1b[2;20H"},
      {"insert over two rows", 2, two_rows, 0, "X" + two_rows, 1,
       "\x1b[@X\r\n\x1b[@t\x1b[A"},
      {"delete over two rows", 2, two_rows, 0, two_rows.substr(1), 0,
       "\x1b[P\x1b[20GAA\b\x1b[P\x1b[A"},
      {"insert 2 over three rows", 2, three_rows, 10,
       three_rows.substr(0, 10) + "XY" + three_rows.substr(10), 12,
       "\x1b[2@XY\x1b" "7\r\n\x1b[2@st\r\n\x1b[2@89\x1b" "8"},
      {"delete 2 over three rows", 2, three_rows, 10,
       three_rows.substr(0, 10) + three_rows.substr(12), 10,
       // the first row's tail is shorter to draw again than to shift and patch
       "mnopqrstABA\b\x1b[2P\x1b[19GKLK\b\x1b[2P\x1b[2;11H"},
      {"insert on the row above the last", 5, ten, 2, "abXcdefghij", 3, "\x1b[@X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(20, 6);
    rig.model.clear();
    rig.write(1, 1, "Enter the text.");
    rig.write(6, 1, "last row");
    EXPECT_EQ(edit_step(rig, c.row, c.before, c.cursor_before, c.after, c.cursor_after),
              c.bytes);
  }
}

// Inside the scroll region the rows below are reached by LF. Where the
// terminal turns each LF into CR LF, the CR sent before the LFs would reach
// it twice: the LFs go alone. Each still costs the two bytes the terminal
// gets, so a blank printed again to reach the next row stays shorter, and
// two rows down a cursor position is no longer.
TEST(Renderer, LineFeedsGoAloneWhereTheyReturnToColumnOne) {
  struct Case {
    const char* name;
    std::string before;
    std::size_t cursor_before;
    std::string after;
    std::size_t cursor_after;
    std::string bytes;            // where a LF only goes down
    std::string bytes_returning;  // where it returns to column 1 too
  };
  const std::string fourteen = "abcdefghijklmn";
  const std::string full = "abcdefghijklmnopqrst";
  const std::string two_rows = full + "ABCDEFGHIJ";
  const std::string three_rows = two_rows + "0123456789KLMNOPQRST" + "uvw";
  const Case cases[] = {
      {"typing over the edge onto blanks", fourteen, 14, fourteen + "ABCD  GH", 22,
       "ABCD\r\nGH", "ABCD\nGH"},
      {"typing over a blank in the last column", fourteen, 14, fourteen + "ABCDE GH", 22,
       "ABCDE GH", "ABCDE GH"},
      {"an insert pushing a cell onto the next row", full, 3, "abcX" + full.substr(3), 4,
       "\x1b[@X\x1b" "7\r\nt\x1b" "8", "\x1b[@X\x1b" "7\nt\x1b" "8"},
      {"an insert over two rows, the cursor back up", two_rows, 0, "X" + two_rows, 1,
       "\x1b[@X\r\n\x1b[@t\x1b[A", "\x1b[@X\n\x1b[@t\x1b[A"},
      {"an insert of 2 over three rows", three_rows, 10,
       three_rows.substr(0, 10) + "XY" + three_rows.substr(10), 12,
       "\x1b[2@XY\x1b" "7\r\n\x1b[2@st\r\n\x1b[2@89\x1b" "8",
       "\x1b[2@XY\x1b" "7\n\x1b[2@st\n\x1b[2@89\x1b" "8"},
      {"two rows down to column 1", "abc", 3, "abcd" + std::string(36, ' ') + "Z", 41,
       "d\r\n\nZ", "d\x1b[4HZ"},
  };
  for (const Case& c : cases) {
    for (const bool returns : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (returns ? ", LF returns" : ""));
      Rig rig(20, 6, returns);
      rig.model.clear();
      rig.write(1, 1, "Enter the text.");
      rig.write(6, 1, "last row");
      lay_line(rig.model, 2, c.before, 0);
      place_in_line(rig.model, 2, c.cursor_before);
      rig.show();
      ASSERT_TRUE(shows_model(rig.vt, rig.model));
      lay_line(rig.model, 2, c.after, 0);
      place_in_line(rig.model, 2, c.cursor_after);
      EXPECT_EQ(rig.show(), returns ? c.bytes_returning : c.bytes);
      EXPECT_TRUE(shows_model(rig.vt, rig.model));
      // Typed on from there: the renderer's cursor is the terminal's.
      rig.model.put(rig.model.cursor_row(), rig.model.cursor_column(), '!');
      rig.model.set_cursor(rig.model.cursor_row(), rig.model.cursor_column() + 1);
      EXPECT_EQ(rig.show(), "!");
      EXPECT_TRUE(shows_model(rig.vt, rig.model));
    }
  }
}

// Shifting is only worth it when it saves bytes, and it never acts where the
// terminal's row is not the console's: the last row, a terminal wider than
// the console, a terminal too small for the scroll region.
TEST(Renderer, ShiftsOnlyWhereTheyPayAndFit) {
  const std::string ten = "abcdefghij";
  struct Case {
    const char* name;
    int term_width, term_height;
    int row;
    std::string before, after;
  };
  const Case cases[] = {
      {"the last row", 20, 6, 6, ten, "X" + ten},
      {"a wider terminal", 30, 6, 2, ten, "X" + ten},
      {"no room for the region", 20, 4, 2, ten, "X" + ten},
      {"one cell changed", 20, 6, 2, ten, "abcdeXghij"},
      {"a repeated character", 20, 6, 2, "aaaaaaaaaa", "aaaaaaaaaaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen model(20, 6);
    Renderer renderer(c.term_width, c.term_height);
    VtermScreen vt(c.term_height, c.term_width);
    model.clear();
    lay_line(model, c.row, c.before, 0);
    vt.feed(renderer.render(model));
    lay_line(model, c.row, c.after, 0);
    model.set_cursor(c.row, 2);
    const std::string bytes = renderer.render(model);
    vt.feed(bytes);
    EXPECT_TRUE(shows_model(vt, model));
    EXPECT_EQ(bytes.find('@'), std::string::npos) << bytes;
  }
}

// Column 1 is reached by CR wherever that is shortest, also on the way to
// another row, and a column is never left to CSI G's default, which some
// terminals take for column 2.
TEST(Renderer, ColumnOneIsReachedByCarriageReturn) {
  struct Case {
    const char* name;
    int from_row, from_column, to_row, to_column;
    std::string bytes;
  };
  const Case cases[] = {
      {"along the row", 12, 40, 12, 1, "\r"},
      {"two columns along", 12, 3, 12, 1, "\r"},
      {"one column along", 12, 2, 12, 1, "\b"},
      {"a row up", 13, 40, 12, 1, "\r\x1b[A"},
      {"a row down", 12, 40, 13, 1, "\r\n"},
      {"to the home row", 12, 40, 1, 1, "\x1b[H"},
      {"out of the region to the last row", 12, 40, 25, 1, "\x1b[25H"},
      {"from the last row up", 25, 40, 24, 1, "\r\x1b[A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(80, 25);
    rig.model.clear();
    rig.write(12, 1, "the line being edited");
    rig.model.set_cursor(c.from_row, c.from_column);
    rig.show();
    rig.model.set_cursor(c.to_row, c.to_column);
    EXPECT_EQ(rig.show(), c.bytes);
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
  }
  // Typed on after a glyph in the last column, where terminals disagree on
  // where the cursor stands: a position, with its row.
  Rig rig(20, 6);
  rig.model.clear();
  rig.write(2, 1, "abcdefghijklmnopqrs");
  rig.model.set_cursor(2, 20);
  rig.show();
  rig.model.put(2, 20, 't');
  rig.model.set_cursor(2, 1);
  EXPECT_EQ(rig.show(), "t\x1b[2H");
  EXPECT_TRUE(shows_model(rig.vt, rig.model));
}

// A move down (CSI B) stops at the scroll region's bottom on xterm and the
// VT100, though libvterm lets it go on: the last row, below the region, is
// reached from it by a position, whatever the column.
TEST(Renderer, TheLastRowIsReachedByAPosition) {
  for (const int column : {1, 5}) {
    SCOPED_TRACE(column);
    Rig rig(80, 25);
    rig.model.clear();
    rig.write(24, 1, "the row above the last");
    rig.model.set_cursor(24, column);
    rig.show();
    rig.model.set_cursor(25, column);
    EXPECT_EQ(rig.show(), column == 1 ? "\x1b[25H" : "\x1b[25;5H");
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
  }
}

// Longer moves than a few cells are found from the cells at either end of
// what changed: a stretch pasted or cut in the middle of a line (found from
// the cells after the cursor), and one typed over a stretch that was longer
// or shorter (found from the line's end, its start changed too).
TEST(Renderer, ShiftsByMoreThanAFewCellsAreFoundFromTheEnds) {
  struct Case {
    const char* name;
    std::string before, after;
    std::size_t cursor_before, cursor_after;
    std::string bytes;
  };
  const std::string line = "the quick brown fox jumps over the lazy dog";
  const Case cases[] = {
      {"12 pasted", line, line.substr(0, 10) + "0123456789AB" + line.substr(10), 10, 22,
       "\x1b[12@0123456789AB"},
      {"12 cut", line, line.substr(0, 10) + line.substr(22), 10, 10, "\x1b[12P"},
      {"8 typed over by 14", "ab" + std::string("cdefghij") + "KLMNOPQRST",
       "ab" + std::string("0123456789!@#$") + "KLMNOPQRST", 2, 16, "\x1b[6@0123456789!@#$"},
      {"14 typed over by 8", "ab" + std::string("0123456789!@#$") + "KLMNOPQRST",
       "ab" + std::string("cdefghij") + "KLMNOPQRST", 2, 10, "\x1b[6Pcdefghij"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(60, 8);
    rig.model.clear();
    rig.write(1, 1, "Enter the text.");
    EXPECT_EQ(edit_step(rig, 2, c.before, c.cursor_before, c.after, c.cursor_after), c.bytes);
  }
}

// Only the rows written since the last frame are compared, the first and the
// last of the screen as well as any between, whatever order they were
// written in; the rows are drawn from the top, so the way back to the
// cursor is the place saved.
TEST(Renderer, ChangedRowsAtTheTopAndTheBottomAreDrawn) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, char>> puts;  // (row, glyph) in column 1, in this order
    std::string bytes;
  };
  const Case cases[] = {
      {"the top row", {{1, 'A'}}, "\x1b" "7\x1b[HA\x1b" "8"},
      {"the last row", {{25, 'Z'}}, "\x1b" "7\x1b[25HZ\x1b" "8"},
      {"both, the last written first", {{25, 'Z'}, {1, 'A'}},
       "\x1b" "7\x1b[HA\x1b[25HZ\x1b" "8"},
      {"a row written again with what it shows", {{12, 'x'}, {25, 'Z'}},
       "\x1b" "7\x1b[25HZ\x1b" "8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(80, 25);
    rig.model.clear();
    rig.write(12, 1, "x line");
    rig.model.set_cursor(12, 7);
    rig.show();
    for (const auto& [row, glyph] : c.puts) rig.model.put(row, 1, static_cast<std::uint8_t>(glyph));
    EXPECT_EQ(rig.show(), c.bytes);
    EXPECT_TRUE(shows_model(rig.vt, rig.model));
    EXPECT_EQ(rig.show(), "");
  }
}

// Characters inserted into or deleted from a line of `rows` rows starting at
// (row, 1), the cells behind moving over the row edges as in an edited line;
// what is pushed past the line's end is lost, blanks come in at its end.
void edit_line(Screen& model, int row, int rows, int at, int count, bool insert,
               std::mt19937& random) {
  std::string line;
  for (int r = row; r < row + rows; ++r) {
    for (int c = 1; c <= model.width(); ++c) line += static_cast<char>(model.cell(r, c));
  }
  const auto length = line.size();
  const auto at_cell = std::min(static_cast<std::size_t>(at), length);
  if (insert) {
    std::string inserted;
    for (int i = 0; i < count; ++i) inserted += static_cast<char>(' ' + random() % 95);
    line.insert(at_cell, inserted);
  } else {
    line.erase(at_cell, static_cast<std::size_t>(count));
  }
  line.resize(length, ' ');
  lay_line(model, row, line, 0);
  place_in_line(model, row, std::min(at_cell, length - 1));
}

// Random frames: cells, typing runs at the cursor, characters inserted and
// deleted in lines over one to three rows, scrolls, clears and shapes,
// rendered one after another, most of them changing a few rows only, now and
// then with the terminal resized between two frames; the terminal must match
// the model after every one, and every row shift must fall inside the scroll
// region.
void run_random_frames(int width, int height, int term_width, int term_height,
                       bool line_feed_returns, unsigned seed) {
  Screen model(width, height);
  Renderer renderer(term_width, term_height);
  VtermScreen vt(term_height, term_width);
  renderer.set_line_feed_returns(line_feed_returns);
  vt.add_cr_before_lf(line_feed_returns);
  std::mt19937 random(seed);
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  model.clear();
  for (int frame = 0; frame < 300; ++frame) {
    const int changes = pick(0, 12);
    for (int i = 0; i < changes; ++i) {
      switch (pick(0, 11)) {
        case 0: model.scroll_viewport(); break;
        case 1:
          if (pick(0, 5) == 0) model.clear();
          break;
        case 2:
          model.set_cursor_shape(pick(0, 1) ? CursorShape::Insert : CursorShape::Overwrite);
          break;
        case 3:
        case 4:
          model.put(pick(1, height), pick(1, width), static_cast<std::uint8_t>(pick(0, 255)));
          break;
        case 5:
        case 6: {  // the last row too, which must never be shifted
          const int row = pick(1, height);
          const int rows = std::min(pick(1, 3), height - row + 1);
          edit_line(model, row, rows, pick(0, rows * width), pick(1, 4), pick(0, 1) == 1, random);
          break;
        }
        default: {  // typing at the cursor, running over the right edge
          int row = model.cursor_row();
          int column = model.cursor_column();
          for (int n = pick(1, 5); n > 0; --n) {
            model.put(row, column, static_cast<std::uint8_t>(pick(32, 126)));
            if (++column > width) {
              column = 1;
              row = std::min(row + 1, height - 1);
            }
          }
          model.set_cursor(row, column);
        }
      }
    }
    if (pick(0, 3) == 0) model.set_cursor(pick(1, height), pick(1, width));
    const std::string bytes = renderer.render(model);
    ASSERT_EQ(bytes.find("\x1b[G"), std::string::npos) << "frame " << frame;
    ASSERT_TRUE(feed_checking_shifts(vt, bytes, height)) << "frame " << frame;
    ASSERT_TRUE(shows_model(vt, model)) << "frame " << frame;
    if (pick(0, 29) == 0) {
      // Back to the first size half of the time, so that the frames go on
      // with and without the scroll region.
      const bool back = pick(0, 1) == 0;
      const int new_width = back ? term_width : pick(1, width + 10);
      const int new_height = back ? term_height : pick(1, height + 5);
      vt.resize(new_height, new_width);
      ASSERT_TRUE(feed_checking_shifts(vt, renderer.resize(new_width, new_height), height))
          << "resize after frame " << frame;
      ASSERT_TRUE(shows_model(vt, model)) << "resize after frame " << frame;
    }
  }
}

TEST(Renderer, RandomFramesMatchTheModel) {
  struct Size {
    int width, height, term_width, term_height;
    bool line_feed_returns = false;
  };
  for (const Size& s : {Size{20, 5, 20, 5}, Size{120, 40, 120, 40}, Size{80, 25, 80, 25},
                        Size{80, 25, 60, 24}, Size{20, 5, 30, 9}, Size{20, 5, 12, 3},
                        Size{20, 5, 20, 5, true}, Size{80, 25, 80, 25, true},
                        Size{20, 5, 30, 9, true}}) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " on " << s.term_width
                                    << "x" << s.term_height
                                    << (s.line_feed_returns ? ", LF returns" : ""));
    run_random_frames(s.width, s.height, s.term_width, s.term_height, s.line_feed_returns, 7);
  }
}

}  // namespace
}  // namespace mero::terminal

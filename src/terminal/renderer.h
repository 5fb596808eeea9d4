#pragma once
// Renderer: turns the step from the last frame sent to the next Screen into
// the escape bytes for the terminal, sending only the cells that changed.
//
// It keeps its own copy of what the terminal shows and of where the
// terminal's cursor is, and compares with it only the rows the screen lists
// as written since the last frame: a key costs the same on any size of
// screen, and a row what its width costs. Nothing
// is drawn before the console's first clear, so the screen found at start
// stays until then. Viewport scrolls use the
// terminal's scroll region (rows 1..height-1 of the console) while that
// region fits on the terminal; otherwise the changed cells are repainted.
// Inside that region a row whose cells moved right or left (a character
// inserted or deleted in a line) is shifted by the terminal itself, with
// insert or delete characters, when that and patching the rest costs fewer
// bytes than drawing the moved cells again; the counts weighed are the few
// that the ends of the changed cells allow. Column 1 is reached by CR where
// that is shortest, and a column is always sent with its number.
// A glyph in the terminal's last column is followed by the glyph for the
// start of the next row without a move, where that wrap cannot scroll; the
// glyphs up to the edge may be written again to get there. Inside the
// scroll region the rows below are also reached by LF (after a CR, unless
// the terminal turns each LF into CR LF itself), and after a glyph in the
// last column by printing on from the start of the next row, when that is
// shorter than a cursor position. Lengths count the bytes the terminal
// gets, the CR its output processing adds included. The cell where the cursor
// ends is saved by the terminal when the drawing leaves it for another row,
// and restored by every move back to it where a position would cost more.
// Every cell goes out as its code page 437 glyph in the terminal's charset:
// no byte of a text ever reaches the terminal raw. The console keeps the size it started
// with; a terminal of another size shows what fits of it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/screen.h"
#include "terminal/charset.h"

namespace mero::terminal {

class Renderer {
 public:
  // The terminal's size in columns and rows, and the bytes of each glyph
  // (kept by reference: they outlive the renderer).
  Renderer(int width, int height, const Glyphs& glyphs = utf8_charset().glyphs);

  // The bytes that bring the terminal from the last frame to `screen`. Takes
  // the screen's events (clears, viewport scrolls).
  std::string render(Screen& screen);
  // The cursor style the terminal had before the run (the parameter of
  // DECSCUSR), given back by release(). Until told, no shape is sent at all;
  // from then on the cursor's shape follows the screen's. Gives the shape
  // for the frame shown.
  std::string keep_found_style(std::uint8_t style);
  // Whether the terminal's output processing turns each LF into CR LF: a LF
  // alone then also returns to column 1, and counts as the two bytes the
  // terminal gets. Until told, false: a CR goes before the LFs.
  void set_line_feed_returns(bool returns) { line_feed_returns_ = returns; }
  // Gives the terminal back: scroll region reset, the cursor where the
  // console had it, the cursor style found, keypad transmit mode and
  // bracketed paste off. Frames
  // rendered while the terminal is given back are kept for resume() but not
  // sent.
  std::string release();
  // As release(), with the cursor at the start of the first row below all
  // that is shown, where a shell's prompt can follow: the end of a run.
  std::string finish();
  // The bytes of finish() for an end that cannot ask the renderer (a fatal
  // signal's handler) and may come at any moment after the last frame: the
  // scroll region reset, the cursor moved absolutely, the cursor style
  // found at start, keypad transmit mode and bracketed paste off.
  // None before the first clear or while the terminal is given back.
  std::string sudden_finish() const;
  // Takes the terminal again and repaints the whole last frame.
  std::string resume();
  // The terminal is now `width` x `height`: repaint what fits.
  std::string resize(int width, int height);

 private:
  struct Cursor {
    int row = 1;
    int column = 1;
    bool known = false;  // false after a write in the last column, or at start
    // Just written in the last column of `row`: the next glyph printed lands
    // in column 1 of the row below. Known for that one glyph only.
    bool wrap_pending = false;
  };

  // A row shifted by the terminal: `count` cells inserted (moving the cells
  // from `column` on to the right) or deleted (pulling them left).
  struct Shift {
    int column;
    int count;
    bool insert;
  };
  // What the terminal shows in one row, and its cursor: saved to try several
  // ways of drawing a row and keep the shortest.
  struct RowState {
    std::vector<std::uint8_t> cells;
    Cursor cursor;
    bool saved_at_target = false;
    bool restored = false;
  };

  bool region_fits() const;
  int row_below_output() const;
  std::string modes_given_back() const;
  void note_glyph_rows(const std::vector<int>* changed);
  int last_glyph_row_from(int row) const;
  bool row_shows_glyphs(int row) const;
  bool blank_from(int row, int column) const;
  void take_terminal(std::string& out);
  void clear(std::string& out);
  void scroll(int rows, std::string& out);
  void draw_changes(const Screen& screen, const std::vector<int>* changed, std::string& out);
  bool row_differs(const Screen& screen, int row, int columns) const;
  void draw_row(const Screen& screen, int row, int columns, bool finishing, std::string& out);
  void patch_row(const Screen& screen, int row, int first, int last, std::string& out);
  bool may_shift(const Screen& screen, int row) const;
  std::optional<Shift> shift_worth_trying(const Screen& screen, int row, int columns, int first,
                                          int last, int& differing) const;
  std::array<int, 2> anchored_counts(const Screen& screen, int row, int columns, int first,
                                     int last, bool insert) const;
  void shift_row(const Shift& shift, int row, int columns, std::string& out);
  void save_row(int row, int first, int columns, RowState& state) const;
  void restore_row(int row, int first, const RowState& state);
  void draw_cell(int row, int column, std::uint8_t byte, std::string& out);
  bool wraps_to(int row, int column) const;
  bool may_wrap(int row) const;
  bool may_line_feed(int from, int to) const;
  bool stays_in_region(int to) const;
  std::string move_along(int row, int from, int to) const;
  std::optional<std::string> straight(int row, int column) const;
  std::optional<std::string> line_feeds(int row, int column, std::size_t longest) const;
  bool rewrite_to_edge(int row, int column, std::string& out);
  void aim_at(const Screen& screen);
  void move_to(int row, int column, std::string& out);
  std::size_t move_cost(int row, int column);
  std::size_t received_size(std::string_view bytes) const;
  std::optional<std::string> rewrite(int row, int from, int to) const;
  void place_cursor(const Screen& screen, std::string& out);
  void send_shape(CursorShape shape, std::string& out);
  std::string repaint();

  int width_;
  int height_;
  const Glyphs* glyphs_;
  bool started_ = false;   // the console's first clear has been drawn
  bool released_ = false;  // the terminal is given back
  bool region_set_ = false;
  Screen frame_{1, 1};  // what the terminal shows (of the cells that fit)
  Screen::Events events_;  // the last frame's, kept for the room of its marks
  std::vector<int> all_rows_;  // every row, for a frame drawn whole
  RowState before_;            // a row before the ways of drawing it are tried
  RowState shifted_state_;     // and after the shift
  int last_glyph_row_ = 0;  // of frame_; 0 while it is blank
  Cursor cursor_;
  // Where the cursor is to stand at the end of the output being made, and
  // whether the terminal has saved that place (DECSC) in this output.
  Cursor target_;
  bool saved_at_target_ = false;
  // Some move of this output went back to the place saved: the save is
  // needed.
  bool restored_ = false;
  std::optional<CursorShape> shape_;  // the shape last sent
  std::optional<std::uint8_t> found_style_;
  bool line_feed_returns_ = false;
};

}  // namespace mero::terminal

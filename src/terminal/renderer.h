#pragma once
// Renderer: turns the step from the last frame sent to the next Screen into
// the escape bytes for the terminal, sending only the cells that changed.
//
// It keeps its own copy of what the terminal shows and of where the
// terminal's cursor is. Nothing is drawn before the console's first clear,
// so the screen found at start stays until then. Viewport scrolls use the
// terminal's scroll region (rows 1..height-1 of the console) while that
// region fits on the terminal; otherwise the changed cells are repainted.
// Every cell goes out as its code page 437 glyph in UTF-8: no byte of a text
// ever reaches the terminal raw. The console keeps the size it started
// with; a terminal of another size shows what fits of it.

#include <cstdint>
#include <optional>
#include <string>

#include "dialogue/screen.h"

namespace mero::terminal {

class Renderer {
 public:
  // The terminal's size in columns and rows.
  Renderer(int width, int height);

  // The bytes that bring the terminal from the last frame to `screen`. Takes
  // the screen's events (clears, viewport scrolls).
  std::string render(Screen& screen);
  // Gives the terminal back: scroll region reset, the cursor where the
  // console had it, the default cursor shape. Frames rendered while the
  // terminal is given back are kept for resume() but not sent.
  std::string release();
  // Takes the terminal again and repaints the whole last frame.
  std::string resume();
  // The terminal is now `width` x `height`: repaint what fits.
  std::string resize(int width, int height);

 private:
  struct Cursor {
    int row = 1;
    int column = 1;
    bool known = false;  // false after a write in the last column, or at start
  };

  bool region_fits() const;
  void take_terminal(std::string& out);
  void clear(std::string& out);
  void scroll(int rows, std::string& out);
  void draw_changes(const Screen& screen, std::string& out);
  void draw_cell(int row, int column, std::uint8_t byte, std::string& out);
  void move_to(int row, int column, std::string& out);
  std::optional<std::string> rewrite(int row, int from, int to) const;
  void place_cursor(const Screen& screen, std::string& out);
  void send_shape(CursorShape shape, std::string& out);
  std::string repaint();

  int width_;
  int height_;
  bool started_ = false;   // the console's first clear has been drawn
  bool released_ = false;  // the terminal is given back
  bool region_set_ = false;
  Screen frame_{1, 1};  // what the terminal shows (of the cells that fit)
  Cursor cursor_;
  std::optional<CursorShape> shape_;  // the shape last sent
};

}  // namespace mero::terminal

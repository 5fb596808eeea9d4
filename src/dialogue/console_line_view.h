#pragma once
// ConsoleLineView: how the console shows the line being edited, on the
// Screen. The line runs from where editing began over the right edge onto
// the next rows, scrolling the viewport when it reaches the bottom.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/display.h"
#include "dialogue/line_editor.h"
#include "dialogue/screen.h"
#include "text/wiped_string.h"

namespace mero {

class ConsoleLineView : public LineView {
 public:
  // The line begins at the screen's cursor, in column 1 of the next row
  // when the cursor is in the pending wrap state.
  ConsoleLineView(Screen& screen, Display& display, Echo echo);

  void draw(std::string_view chars, std::size_t cursor, bool insert, std::size_t first_changed,
            std::size_t old_length) override;
  void bell() override { display_.bell(); }
  // The program defines no labels: the last row stays blank either way.
  void toggle_labels() override {}
  void flush() override { display_.show(screen_); }

  // The cursor just after the last character of `chars`, in overwrite shape.
  void show_end(std::string_view chars);
  // The line as last drawn.
  std::string_view shown() const { return shown_; }

 private:
  struct Place {
    int row;
    int column;
  };
  // Where character `index` of the line stands; scrolls the viewport first
  // when that row lies below it.
  Place place(std::size_t index);
  void show_cursor(std::size_t index, std::size_t length);
  std::uint8_t glyph(char c) const;

  Screen& screen_;
  Display& display_;
  Echo echo_;
  // Row of the line's first character. Scrolling moves it up, past the top
  // of the viewport for a line longer than the viewport.
  int start_row_;
  // Cells before the line's first character on its first row: width when
  // editing began in the pending wrap state.
  int start_offset_;
  WipedString shown_;
};

}  // namespace mero

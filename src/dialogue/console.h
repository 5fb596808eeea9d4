#pragma once
// Console: the operations the dialogue uses to show text and read lines, on
// a screen model (ConsoleGrid). It talks to the host only through a Display
// and a Keyboard.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dialogue/console_grid.h"
#include "dialogue/display.h"
#include "dialogue/item_rules.h"
#include "dialogue/keyboard.h"
#include "dialogue/screen.h"
#include "text/text.h"

namespace mero {

// How a line being typed is shown: as typed, or one '*' per character.
enum class Echo : std::uint8_t { Plain, Masked };

class Console {
 public:
  Console(Display display, Keyboard& keyboard, int width, int height);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Blank screen, cursor to row 1, column 1.
  void clear_screen();
  // The text at the cursor (with the fit rule), then a line end.
  void print_line(std::string_view text);
  // The text at the cursor (with the fit rule); the cursor stays behind it.
  void print_inline(std::string_view text);

  // "? ", one edited line, its single item; a line holding more than one item
  // is refused with "Redo from start" and asked again.
  Text input_answer();
  // One edited line, stored exactly as typed.
  Text input_line(Echo echo = Echo::Plain);

  // Whether a key wait takes Ctrl-Break as the key it waits for. The
  // dialogue's wait drops it; the wait after a report ends with it.
  enum class BreakKey : std::uint8_t { Dropped, Counts };
  // Shows the screen, waits for one key and consumes it. Returns false when
  // a redirected input has ended instead.
  bool wait_for_key(BreakKey break_key = BreakKey::Dropped);
  // Drops every key typed ahead and not yet read.
  void discard_keys() { keyboard_.discard_keys(); }

  // Bytes for standard output as a console shows them: CR to column 1, LF one
  // row down (scrolling at the bottom of the viewport), every other byte a
  // glyph. A transcript gets the bytes exactly. Used by the failure report.
  void write_output(std::string_view bytes) { grid_.write_output(bytes); }

  // Shows the screen as it is now (before a blocking wait, and at every end).
  void flush() { display_.show(screen_); }

  // Replaces the item rule of input_answer (shape_item unless changed); lets
  // a test make the taking of an item fail.
  using ItemRule = ShapedItem (*)(std::string_view line, std::size_t position);
  void use_item_rule(ItemRule rule) { item_rule_ = rule; }

  Screen& screen() { return screen_; }

 private:
  // One edited line, shown as `echo` says; the transcript gets it once.
  Text edit_line(Echo echo);
  void echo_to_transcript(std::string_view line, Echo echo);

  Display display_;
  Keyboard& keyboard_;
  Screen screen_;
  ConsoleGrid grid_;
  ItemRule item_rule_ = shape_item;
};

// The text of a whole number: a blank (0 and above) or "-", then the digits.
Text format_number(int number);

}  // namespace mero

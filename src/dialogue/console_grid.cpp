#include "dialogue/console_grid.h"

#include <algorithm>
#include <string>

#include "dialogue/line_place.h"
#include "dialogue/tab_stop.h"
#include "text/ascii.h"

namespace mero {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kClear = 12;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;
// However wide the screen, a text this long is never fitted onto a row that
// already holds something.
constexpr std::size_t kNeverFits = 256;

}  // namespace

void ConsoleGrid::clear() {
  screen_.clear();
  screen_.set_cursor(1, 1);
}

void ConsoleGrid::write_text(std::string_view text) {
  // Printed glyphs go to the transcript in runs, broken by the control codes.
  std::string run;
  auto send_run = [&] {
    if (!run.empty()) display_.text(run);
    run.clear();
  };
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case kBell:
        display_.bell();
        break;
      case kTab:
        run.append(tab(), ' ');
        break;
      case ascii::kLineFeed:
      case ascii::kCarriageReturn:
        send_run();
        line_end();
        break;
      case kHome:
        screen_.set_cursor(screen_.view_top(), 1);
        break;
      case kClear:
        send_run();
        clear();
        break;
      case kCursorRight:
      case kCursorLeft:
      case kCursorUp:
      case kCursorDown:
        move_cursor(byte);
        break;
      default:
        put_glyph(byte);
        run += c;
        break;
    }
  }
  send_run();
}

void ConsoleGrid::write_output(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == ascii::kCarriageReturn) {
      screen_.set_cursor(screen_.cursor().row, 1);
    } else if (c == ascii::kLineFeed) {
      const int column = screen_.cursor().column;
      new_line();
      screen_.set_cursor(screen_.cursor().row, column);
    } else {
      put_glyph(static_cast<std::uint8_t>(c));
    }
  }
  display_.bytes(bytes);
}

void ConsoleGrid::new_line() {
  const int row = screen_.cursor().row;
  if (row >= screen_.view_bottom()) {
    screen_.scroll_viewport();
    screen_.set_cursor(screen_.view_bottom(), 1);
  } else {
    screen_.set_cursor(row + 1, 1);
  }
}

void ConsoleGrid::line_end() {
  new_line();
  display_.line_end();
}

// A glyph is the next character of a line that goes on from the cursor: it
// lands where the line rule puts it, on the next row when the cursor waits
// past the last column to wrap.
void ConsoleGrid::put_glyph(std::uint8_t byte) {
  const LinePlace cell = line_place(0, static_cast<std::size_t>(screen_.width()),
                                    static_cast<std::size_t>(screen_.cursor().column - 1));
  if (cell.row != 0) new_line();
  const int row = screen_.cursor().row;
  const int column = static_cast<int>(cell.column) + 1;
  screen_.put(row, column, byte);
  screen_.set_cursor(row, column + 1);
}

// Blanks up to the next column that follows a tab stop, at least one,
// wrapping over the right edge like any printable character when the width
// is no multiple of the stop. A screen narrower than a stop never reaches such a
// column: there the blanks stop at the right edge, in the pending wrap state.
std::size_t ConsoleGrid::tab() {
  const bool stop_at_edge = screen_.width() < kTabStop;
  std::size_t blanks = 0;
  do {
    put_glyph(' ');
    ++blanks;
  } while ((screen_.cursor().column - 1) % kTabStop != 0 &&
           !(stop_at_edge && screen_.wrap_pending()));
  return blanks;
}

// The cursor codes move within the viewport and never scroll: right and left
// go on over the edges of a row, except past the end or the start of the
// viewport. In the pending wrap state the cursor counts as standing on the
// last column, where it is seen.
void ConsoleGrid::move_cursor(std::uint8_t code) {
  const int width = screen_.width();
  const int top = screen_.view_top();
  const int bottom = screen_.view_bottom();
  int row = screen_.cursor_row();
  int column = screen_.cursor_column();
  switch (code) {
    case kCursorRight:
      if (column < width) {
        ++column;
      } else if (row < bottom) {
        ++row;
        column = 1;
      }
      break;
    case kCursorLeft:
      if (column > 1) {
        --column;
      } else if (row > top) {
        --row;
        column = width;
      }
      break;
    case kCursorUp:
      row = std::max(row - 1, top);
      break;
    default:
      row = std::min(row + 1, bottom);
      break;
  }
  screen_.set_cursor(row, column);
}

void ConsoleGrid::fit(std::size_t length) {
  const int column = screen_.cursor().column;
  if (column == 1) return;
  const auto room = static_cast<std::size_t>(std::max(0, screen_.width() - column + 1));
  if (length > room || length >= kNeverFits) line_end();
}

}  // namespace mero

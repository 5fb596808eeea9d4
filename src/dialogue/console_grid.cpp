// The console's screen model: what writing a text does to the grid, the
// cursor (with its pending wrap state) and the viewport.

#include <algorithm>
#include <string>

#include "dialogue/console.h"
#include "dialogue/tab_stop.h"

namespace mero {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kClear = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;
// However wide the screen, a text this long is never fitted onto a row that
// already holds something.
constexpr std::size_t kNeverFits = 256;

}  // namespace

void Console::write_text(std::string_view text) {
  // Printed glyphs go to the transcript in runs, broken by the control codes.
  std::string run;
  auto send_run = [&] {
    if (!run.empty()) display_.transcript_text(run);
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
      case kLineFeed:
      case kReturn:
        send_run();
        line_end();
        break;
      case kHome:
        row_ = view_top_;
        column_ = 1;
        break;
      case kClear:
        send_run();
        clear_screen();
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

void Console::new_line() {
  column_ = 1;
  if (row_ >= view_bottom_) {
    screen_.scroll_viewport();
    row_ = view_bottom_;
  } else {
    ++row_;
  }
}

void Console::line_end() {
  new_line();
  display_.transcript_line_end();
}

void Console::put_glyph(std::uint8_t byte) {
  if (column_ > screen_.width()) new_line();
  screen_.put(row_, column_, byte);
  ++column_;
}

// Blanks up to the next column that follows a tab stop, at least one,
// wrapping over the right edge like any printable character when the width
// is no multiple of the stop. A screen narrower than a stop never reaches such a
// column: there the blanks stop at the right edge, in the pending wrap state.
std::size_t Console::tab() {
  const bool stop_at_edge = screen_.width() < kTabStop;
  std::size_t blanks = 0;
  do {
    put_glyph(' ');
    ++blanks;
  } while ((column_ - 1) % kTabStop != 0 && !(stop_at_edge && column_ > screen_.width()));
  return blanks;
}

// The cursor codes move within the viewport and never scroll: right and left
// go on over the edges of a row, except past the end or the start of the
// viewport. In the pending wrap state the cursor counts as standing on the
// last column, where it is seen.
void Console::move_cursor(std::uint8_t code) {
  const int width = screen_.width();
  column_ = std::min(column_, width);
  switch (code) {
    case kCursorRight:
      if (column_ < width) {
        ++column_;
      } else if (row_ < view_bottom_) {
        ++row_;
        column_ = 1;
      }
      break;
    case kCursorLeft:
      if (column_ > 1) {
        --column_;
      } else if (row_ > view_top_) {
        --row_;
        column_ = width;
      }
      break;
    case kCursorUp:
      row_ = std::max(row_ - 1, view_top_);
      break;
    default:
      row_ = std::min(row_ + 1, view_bottom_);
      break;
  }
}

void Console::fit(std::size_t length) {
  if (column_ == 1) return;
  const auto room = static_cast<std::size_t>(std::max(0, screen_.width() - column_ + 1));
  if (length > room || length >= kNeverFits) line_end();
}

}  // namespace mero

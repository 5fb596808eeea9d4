#include "terminal/renderer.h"

#include <algorithm>
#include <string_view>

#include "terminal/cp437.h"

namespace mero::terminal {
namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";
constexpr std::string_view kIndex = "\x1b" "D";  // IND: down one row, scrolling at the region's bottom
constexpr std::string_view kResetRegion = "\x1b[r";
// Colours and attributes back to the terminal's defaults (SGR 0).
constexpr std::string_view kDefaultColours = "\x1b[m";
constexpr std::string_view kDefaultShape = "\x1b[0 q";
constexpr std::string_view kUnderlineShape = "\x1b[4 q";
constexpr std::string_view kBarShape = "\x1b[6 q";

// A gap of unchanged cells up to this long may be crossed by writing its
// glyphs again when that is shorter than a cursor move.
constexpr int kLongestRewrite = 8;
// Up to this many columns left, BS bytes are shorter than CSI n D.
constexpr int kLongestBackspaces = 2;

std::string csi(std::string_view params, char final) {
  std::string s{kCsi};
  s += params;
  s += final;
  return s;
}

// A count parameter; 1 is the default and is left out.
std::string count(int n) { return n == 1 ? std::string() : std::to_string(n); }

std::string cursor_position(int row, int column) {
  if (column == 1) return csi(count(row), 'H');
  return csi(std::to_string(row) + ";" + std::to_string(column), 'H');
}

}  // namespace

Renderer::Renderer(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {}

// The console's viewport is its rows 1..height-1; a region needs two rows
// and must lie on the terminal.
bool Renderer::region_fits() const {
  return frame_.height() >= 3 && frame_.height() - 1 <= height_;
}

std::string Renderer::render(Screen& screen) {
  const Screen::Events events = screen.take_events();
  const bool first = !started_;
  if (first && !events.cleared) return {};  // the screen found at start stays
  started_ = true;
  if (released_) {
    frame_ = screen;  // painted whole by resume()
    return {};
  }
  std::string out;
  if (first || frame_.width() != screen.width() || frame_.height() != screen.height()) {
    frame_ = Screen(screen.width(), screen.height());
    take_terminal(out);
    clear(out);
  } else if (events.cleared) {
    clear(out);
  } else if (events.scrolled > 0) {
    scroll(events.scrolled, out);
  }
  draw_changes(screen, out);
  place_cursor(screen, out);
  send_shape(screen.cursor_shape(), out);
  return out;
}

std::string Renderer::release() {
  if (!started_ || released_) return {};
  released_ = true;
  std::string out;
  if (region_set_) {
    out += kResetRegion;  // also homes the cursor
    region_set_ = false;
    cursor_ = Cursor{1, 1, true};
  }
  place_cursor(frame_, out);
  out += kDefaultShape;
  shape_.reset();
  return out;
}

// After a stop that could not be prepared for (SIGSTOP) the terminal was
// not released, and whoever had it meanwhile may have changed the cursor's
// shape: it is sent again with the repaint.
std::string Renderer::resume() {
  if (!started_) return {};
  released_ = false;
  shape_.reset();
  return repaint();
}

std::string Renderer::resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  if (!started_ || released_) return {};
  return repaint();
}

std::string Renderer::repaint() {
  std::string out;
  const Screen last = frame_;
  take_terminal(out);
  clear(out);
  draw_changes(last, out);
  place_cursor(last, out);
  send_shape(last.cursor_shape(), out);
  return out;
}

// The scroll region for the viewport, or none when it does not fit (then
// scrolls are repainted cell by cell). Setting a region homes the cursor.
// The default colours too: whatever was left in force before the start or
// during a stop would colour the clear and every glyph.
void Renderer::take_terminal(std::string& out) {
  if (region_fits()) {
    out += csi("1;" + std::to_string(frame_.height() - 1), 'r');
    region_set_ = true;
  } else if (region_set_) {
    out += kResetRegion;
    region_set_ = false;
  }
  out += kDefaultColours;
  cursor_ = Cursor{1, 1, true};
}

void Renderer::clear(std::string& out) {
  out += kClear;
  frame_.clear();
  cursor_ = Cursor{1, 1, true};
}

// Scrolls the terminal's region as the console scrolled its viewport; the
// cells that scroll in are then drawn by draw_changes.
void Renderer::scroll(int rows, std::string& out) {
  if (!region_set_) return;
  const int bottom = frame_.height() - 1;
  const int times = std::min(rows, bottom);
  move_to(bottom, 1, out);
  for (int i = 0; i < times; ++i) {
    out += kIndex;
    frame_.scroll_viewport();
  }
}

// Cells off the terminal are only noted, so that a later repaint on a larger
// terminal has them.
void Renderer::draw_changes(const Screen& screen, std::string& out) {
  const int rows = std::min(screen.height(), height_);
  const int columns = std::min(screen.width(), width_);
  for (int r = 1; r <= screen.height(); ++r) {
    for (int c = 1; c <= screen.width(); ++c) {
      const std::uint8_t byte = screen.cell(r, c);
      if (byte == frame_.cell(r, c)) continue;
      if (r <= rows && c <= columns) draw_cell(r, c, byte, out);
      frame_.put(r, c, byte);
    }
  }
}

// A write in the terminal's last column leaves it in the pending wrap
// state, which terminals handle differently: the next move is absolute.
void Renderer::draw_cell(int row, int column, std::uint8_t byte, std::string& out) {
  move_to(row, column, out);
  out += cp437_utf8(byte);
  cursor_ = column == width_ ? Cursor{} : Cursor{row, column + 1, true};
}

// The shortest of the moves that reach (row, column) from where the
// terminal's cursor is.
void Renderer::move_to(int row, int column, std::string& out) {
  if (cursor_.known && cursor_.row == row && cursor_.column == column) return;
  std::string best = cursor_position(row, column);
  const auto consider = [&best](std::optional<std::string> move) {
    if (move && move->size() < best.size()) best = std::move(*move);
  };
  if (cursor_.known && cursor_.row == row) {
    consider(csi(count(column), 'G'));
    if (column > cursor_.column) {
      consider(csi(count(column - cursor_.column), 'C'));
      consider(rewrite(row, cursor_.column, column));
    } else {
      consider(csi(count(cursor_.column - column), 'D'));
      // BS moves one column left everywhere and never wraps: a Backspace
      // at the end of a line then costs BS, blank, BS.
      if (cursor_.column - column <= kLongestBackspaces) {
        consider(std::string(static_cast<std::size_t>(cursor_.column - column), '\b'));
      }
    }
  }
  if (cursor_.known && cursor_.column == column) {
    consider(row > cursor_.row ? csi(count(row - cursor_.row), 'B')
                               : csi(count(cursor_.row - row), 'A'));
  }
  out += best;
  cursor_ = Cursor{row, column, true};
}

// The glyphs the terminal already shows in columns from..to-1 of `row`;
// none when the gap is long or runs past the frame.
std::optional<std::string> Renderer::rewrite(int row, int from, int to) const {
  if (to - from > kLongestRewrite || to - 1 > frame_.width()) return std::nullopt;
  std::string glyphs;
  for (int c = from; c < to; ++c) glyphs += cp437_utf8(frame_.cell(row, c));
  return glyphs;
}

void Renderer::place_cursor(const Screen& screen, std::string& out) {
  move_to(std::min(screen.cursor_row(), height_), std::min(screen.cursor_column(), width_), out);
  frame_.set_cursor(screen.cursor_row(), screen.cursor_column());
  frame_.set_cursor_shape(screen.cursor_shape());
}

void Renderer::send_shape(CursorShape shape, std::string& out) {
  if (shape_ == shape) return;
  out += shape == CursorShape::Overwrite ? kUnderlineShape : kBarShape;
  shape_ = shape;
}

}  // namespace mero::terminal

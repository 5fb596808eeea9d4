#include "terminal/renderer.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "terminal/terminal_modes.h"

namespace mero::terminal {
namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";
constexpr std::string_view kIndex = "\x1b" "D";  // IND: down one row, scrolling at the region's bottom
constexpr std::string_view kResetRegion = "\x1b[r";
// Save and restore the cursor's place (DECSC, DECRC).
constexpr std::string_view kSaveCursor = "\x1b" "7";
constexpr std::string_view kRestoreCursor = "\x1b" "8";
// Holds the place of a save in the output until the end of the output says
// whether it is used; no glyph or sequence holds this byte.
constexpr char kMaybeSave = '\0';
// Automatic margins on (DECAWM): a glyph printed after one in the last
// column goes to the start of the next row.
constexpr std::string_view kAutoWrap = "\x1b[?7h";
// Colours and attributes back to the terminal's defaults (SGR 0).
constexpr std::string_view kDefaultColours = "\x1b[m";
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

Renderer::Renderer(int width, int height, const Glyphs& glyphs)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), glyphs_(&glyphs) {}

// The console's viewport is its rows 1..height-1; a region needs two rows
// and must lie on the terminal.
bool Renderer::region_fits() const {
  return frame_.height() >= 3 && frame_.height() - 1 <= height_;
}

std::string Renderer::render(Screen& screen) {
  screen.take_events(events_);
  const bool first = !started_;
  if (first && !events_.cleared) return {};  // the screen found at start stays
  started_ = true;
  if (released_) {
    frame_ = screen;  // painted whole by resume()
    note_glyph_rows(nullptr);
    return {};
  }
  std::string out;
  aim_at(screen);
  const bool new_frame =
      first || frame_.width() != screen.width() || frame_.height() != screen.height();
  if (new_frame) {
    frame_ = Screen(screen.width(), screen.height());
    take_terminal(out);
    clear(out);
  } else if (events_.cleared) {
    clear(out);
  } else if (events_.scrolled > 0) {
    scroll(events_.scrolled, out);
  }
  draw_changes(screen, new_frame ? nullptr : &events_.marked, out);
  note_glyph_rows(new_frame || events_.cleared || events_.scrolled > 0 ? nullptr : &events_.marked);
  place_cursor(screen, out);
  send_shape(screen.cursor_shape(), out);
  return out;
}

std::string Renderer::release() {
  if (!started_ || released_) return {};
  released_ = true;
  std::string out;
  aim_at(frame_);
  if (region_set_) {
    out += kResetRegion;  // also homes the cursor
    region_set_ = false;
    cursor_ = Cursor{1, 1, true};
  }
  place_cursor(frame_, out);
  out += modes_given_back();
  shape_.reset();
  return out;
}

std::string Renderer::finish() {
  if (!started_ || released_) return {};
  frame_.set_cursor(row_below_output(), 1);
  return release();
}

std::string Renderer::sudden_finish() const {
  if (!started_ || released_) return {};
  return std::string(kResetRegion) + cursor_position(row_below_output(), 1) + modes_given_back();
}

// The cursor style found at start, where the terminal told it, and the
// input modes off.
std::string Renderer::modes_given_back() const {
  std::string out;
  if (found_style_) out = csi(std::to_string(*found_style_) + " ", 'q');
  return out + std::string(kModesGivenBack);
}

std::string Renderer::keep_found_style(std::uint8_t style) {
  found_style_ = style;
  std::string out;
  if (started_ && !released_) send_shape(frame_.cursor_shape(), out);
  return out;
}

// The first row below every glyph shown and below the cursor. The last row
// is never written, so a row below the output always exists.
int Renderer::row_below_output() const {
  const int below = std::max(last_glyph_row_ + 1, frame_.cursor_row());
  return std::min({below, frame_.height(), height_});
}

// Keeps last_glyph_row_ for the frame just drawn, looking only at the rows
// that may have changed (`marked`; null: any row may have).
void Renderer::note_glyph_rows(const std::vector<bool>* marked) {
  if (marked == nullptr) {
    last_glyph_row_ = last_glyph_row_from(frame_.height());
    return;
  }
  const auto changed = [marked](int row) { return (*marked)[static_cast<std::size_t>(row - 1)]; };
  int last = last_glyph_row_;
  if (last > 0 && changed(last) && !row_shows_glyphs(last)) last = last_glyph_row_from(last - 1);
  for (int row = frame_.height(); row > last; --row) {
    if (changed(row) && row_shows_glyphs(row)) {
      last = row;
      break;
    }
  }
  last_glyph_row_ = last;
}

int Renderer::last_glyph_row_from(int row) const {
  while (row > 0 && !row_shows_glyphs(row)) --row;
  return row;
}

bool Renderer::row_shows_glyphs(int row) const {
  const auto cells = frame_.row(row);
  return std::any_of(cells.begin(), cells.end(), [](std::uint8_t c) { return c != Screen::kBlank; });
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
  aim_at(last);
  take_terminal(out);
  clear(out);
  draw_changes(last, nullptr, out);
  place_cursor(last, out);
  send_shape(last.cursor_shape(), out);
  return out;
}

// The scroll region for the viewport, or none when it does not fit (then
// scrolls are repainted cell by cell). Setting a region homes the cursor.
// The default colours, automatic margins and the input modes too: whatever was left in force
// before the start or during a stop would colour the clear and every glyph,
// or keep a glyph after the last column from reaching the next row.
void Renderer::take_terminal(std::string& out) {
  if (region_fits()) {
    out += csi("1;" + std::to_string(frame_.height() - 1), 'r');
    region_set_ = true;
  } else if (region_set_) {
    out += kResetRegion;
    region_set_ = false;
  }
  out += kDefaultColours;
  out += kAutoWrap;
  out += kModesTaken;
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

// Only the rows marked can differ from what the terminal shows (all of them
// when `marked` is null). Cells off the terminal are only noted, so that a
// later repaint on a larger terminal has them.
void Renderer::draw_changes(const Screen& screen, const std::vector<bool>* marked,
                            std::string& out) {
  const int rows = std::min(screen.height(), height_);
  const int columns = std::min(screen.width(), width_);
  const auto may_differ = [marked](int row) {
    return marked == nullptr || (*marked)[static_cast<std::size_t>(row - 1)];
  };
  int last_row = 0;
  for (int r = rows; r >= 1 && last_row == 0; --r) {
    if (may_differ(r) && row_differs(screen, r, columns)) last_row = r;
  }
  for (int r = 1; r <= screen.height(); ++r) {
    if (!may_differ(r)) continue;
    if (r <= rows) draw_row(screen, r, columns, r == last_row, out);
    for (int c = r <= rows ? columns + 1 : 1; c <= screen.width(); ++c) {
      frame_.put(r, c, screen.cell(r, c));
    }
  }
}

bool Renderer::row_differs(const Screen& screen, int row, int columns) const {
  const auto shown = frame_.row(row).first(static_cast<std::size_t>(columns));
  return !std::equal(shown.begin(), shown.end(), screen.row(row).begin());
}

// Draws the changed cells of one row on the terminal, either as they stand
// or after shifting the row, whichever takes fewer bytes. Each way is tried
// for real on the renderer's copy of the row and undone again. On the last
// row drawn the ways also differ in where they leave the cursor, so the
// move to the console's cursor counts too.
void Renderer::draw_row(const Screen& screen, int row, int columns, bool finishing,
                        std::string& out) {
  int first = 1;
  while (first <= columns && screen.cell(row, first) == frame_.cell(row, first)) ++first;
  if (first > columns) return;
  int last = columns;
  while (screen.cell(row, last) == frame_.cell(row, last)) --last;
  if (!may_shift(screen, row)) {
    patch_row(screen, row, first, last, out);
    return;
  }
  const std::vector<Shift> shifts = shifts_worth_trying(screen, row, columns, first, last);
  if (shifts.empty()) {
    patch_row(screen, row, first, last, out);
    return;
  }
  const int cursor_row = std::min(screen.cursor_row(), height_);
  const int cursor_column = std::min(screen.cursor_column(), width_);
  const auto cost = [&](const std::string& bytes) {
    return received_size(bytes) + (finishing ? move_cost(cursor_row, cursor_column) : 0);
  };
  const RowState before = save_row(row, columns);
  std::string best;
  patch_row(screen, row, first, last, best);
  std::size_t best_cost = cost(best);
  RowState best_state = save_row(row, columns);
  for (const Shift& shift : shifts) {
    restore_row(row, before);
    std::string attempt;
    // A shift moves the cells from its column to the row's end.
    shift_row(shift, row, columns, attempt);
    patch_row(screen, row, first, columns, attempt);
    if (const std::size_t attempt_cost = cost(attempt); attempt_cost < best_cost) {
      best = std::move(attempt);
      best_cost = attempt_cost;
      best_state = save_row(row, columns);
    }
  }
  restore_row(row, best_state);
  out += best;
}

// Draws the cells of columns first..last that differ.
void Renderer::patch_row(const Screen& screen, int row, int first, int last, std::string& out) {
  for (int c = first; c <= last; ++c) {
    const std::uint8_t byte = screen.cell(row, c);
    if (byte != frame_.cell(row, c)) {
      draw_cell(row, c, byte, out);
      frame_.put(row, c, byte);
    }
  }
}

// Shifts act on the terminal's whole row up to its right edge, so they are
// used only where that edge is the console's: inside the scroll region the
// renderer set, and on a terminal no wider than the console (a wider one
// would take cells pushed past the console's last column). The last row is
// outside the region and is never shifted.
bool Renderer::may_shift(const Screen& screen, int row) const {
  return region_set_ && row < frame_.height() && width_ <= screen.width();
}

// For each direction, the shift at the first changed column that leaves the
// fewest cells still to draw, when that is fewer than drawing without it.
// A shift by more cells than the changed span cannot line up anything.
std::vector<Renderer::Shift> Renderer::shifts_worth_trying(const Screen& screen, int row,
                                                           int columns, int first,
                                                           int last) const {
  int unchanged_cost = 0;
  for (int c = first; c <= last; ++c) unchanged_cost += screen.cell(row, c) != frame_.cell(row, c);
  std::vector<Shift> shifts;
  for (const bool insert : {true, false}) {
    std::optional<Shift> best;
    int best_cost = unchanged_cost;
    for (int count = 1; count <= last - first && first + count <= columns; ++count) {
      int cost = 0;
      for (int c = first; c <= columns && cost < best_cost; ++c) {
        std::uint8_t shown = Screen::kBlank;
        if (insert && c >= first + count) shown = frame_.cell(row, c - count);
        if (!insert && c + count <= columns) shown = frame_.cell(row, c + count);
        cost += screen.cell(row, c) != shown;
      }
      if (cost < best_cost) {
        best = Shift{first, count, insert};
        best_cost = cost;
      }
    }
    if (best) shifts.push_back(*best);
  }
  return shifts;
}

// Insert characters (ICH) or delete characters (DCH) at the shift's column:
// the cursor stays, blanks fill the cells opened up.
void Renderer::shift_row(const Shift& shift, int row, int columns, std::string& out) {
  move_to(row, shift.column, out);
  out += csi(count(shift.count), shift.insert ? '@' : 'P');
  if (shift.insert) {
    for (int c = columns; c >= shift.column; --c) {
      const int from = c - shift.count;
      frame_.put(row, c, from >= shift.column ? frame_.cell(row, from) : Screen::kBlank);
    }
  } else {
    for (int c = shift.column; c <= columns; ++c) {
      const int from = c + shift.count;
      frame_.put(row, c, from <= columns ? frame_.cell(row, from) : Screen::kBlank);
    }
  }
}

Renderer::RowState Renderer::save_row(int row, int columns) const {
  RowState state{std::vector<std::uint8_t>(static_cast<std::size_t>(columns)), cursor_,
                 saved_at_target_, restored_};
  for (int c = 1; c <= columns; ++c) state.cells[static_cast<std::size_t>(c - 1)] = frame_.cell(row, c);
  return state;
}

void Renderer::restore_row(int row, const RowState& state) {
  for (std::size_t i = 0; i < state.cells.size(); ++i) {
    frame_.put(row, static_cast<int>(i) + 1, state.cells[i]);
  }
  cursor_ = state.cursor;
  saved_at_target_ = state.saved_at_target;
  restored_ = state.restored;
}

// A write in the terminal's last column leaves it in the pending wrap
// state. Terminals differ in where the cursor then stands and in what a
// move from there does, so the next move is absolute. They agree on one
// thing: the next glyph printed goes to column 1 of the row below.
void Renderer::draw_cell(int row, int column, std::uint8_t byte, std::string& out) {
  if (!wraps_to(row, column) && !rewrite_to_edge(row, column, out)) move_to(row, column, out);
  out += (*glyphs_)[byte];
  cursor_ = column == width_ ? Cursor{row, column, false, true} : Cursor{row, column + 1, true};
}

// Whether a glyph printed now lands on (row, column) by the pending wrap.
bool Renderer::wraps_to(int row, int column) const {
  return cursor_.wrap_pending && column == 1 && row == cursor_.row + 1 && may_wrap(cursor_.row);
}

// Whether the wrap from the end of `row` may be used: it lands inside the
// scroll region (which lies on the terminal), so it never scrolls and never
// reaches the last row.
bool Renderer::may_wrap(int row) const { return region_set_ && row + 1 <= frame_.height() - 1; }

// The start of the row below the cursor's, reached by writing again the
// glyphs from the cursor to the end of its row when that is shorter than a
// move there: the last of them leaves the wrap pending. A paste whose text
// has a blank in the last column goes on at the next row for one byte.
bool Renderer::rewrite_to_edge(int row, int column, std::string& out) {
  if (column != 1 || !cursor_.known || cursor_.row != row - 1 || !may_wrap(cursor_.row)) {
    return false;
  }
  const std::optional<std::string> glyphs = rewrite(cursor_.row, cursor_.column, width_ + 1);
  if (!glyphs || glyphs->size() >= move_cost(row, column)) return false;
  out += *glyphs;
  cursor_ = Cursor{cursor_.row, width_, false, true};
  return true;
}

// The shortest of the moves that reach (row, column) from where the
// terminal's cursor is.
void Renderer::move_to(int row, int column, std::string& out) {
  if (cursor_.known && cursor_.row == row && cursor_.column == column) return;
  // Leaving the cell where the cursor is to end for another row: the rows
  // are drawn from the top, so the way back comes later, from below (to
  // draw that cell, or at the end). place_cursor settles at the end whether
  // any move took it, and so whether the save goes out.
  if (!saved_at_target_ && cursor_.known && cursor_.row == target_.row &&
      cursor_.column == target_.column && row != cursor_.row) {
    out += kMaybeSave;
    saved_at_target_ = true;
  }
  std::string best = cursor_position(row, column);
  std::size_t best_size = best.size();
  const auto consider = [this, &best, &best_size](std::optional<std::string> move) {
    if (!move) return;
    if (const std::size_t size = received_size(*move); size < best_size) {
      best = std::move(*move);
      best_size = size;
    }
  };
  if (cursor_.known && cursor_.row == row) consider(move_along(row, cursor_.column, column));
  if (cursor_.known && cursor_.column == column) {
    consider(row > cursor_.row ? csi(count(row - cursor_.row), 'B')
                               : csi(count(cursor_.row - row), 'A'));
  }
  // A LF for each row down, never a scroll inside the region; a CR first
  // unless the terminal makes each LF return to column 1 itself.
  if (cursor_.known && may_line_feed(cursor_.row, row)) {
    const std::string_view back = line_feed_returns_ ? "" : "\r";
    const auto rows = static_cast<std::size_t>(row - cursor_.row);
    if (back.size() + rows < best_size) {
      std::string feeds{back};
      feeds.append(rows, '\n');
      if (column > 1) feeds += move_along(row, 1, column);
      consider(std::move(feeds));
    }
  }
  // In the pending wrap state the next glyph goes to column 1 of the row
  // below on every terminal: the glyphs shown there are printed again up to
  // the column, or the first of them and BS back.
  if (cursor_.wrap_pending && row == cursor_.row + 1 && may_wrap(cursor_.row)) {
    if (column > 1) {
      consider(rewrite(row, 1, column));
    } else if (width_ > 1) {
      if (std::optional<std::string> glyph = rewrite(row, 1, 2)) consider(*glyph + '\b');
    }
  }
  // The way back to the place saved costs the restore and what the save
  // adds to its placeholder; only when that is less than every other way.
  // Never from the pending wrap: a restore onto the cell where the cursor
  // already stands leaves the wrap pending on some terminals (libvterm's),
  // and the next glyph would go to the row below.
  if (saved_at_target_ && cursor_.known && row == target_.row && column == target_.column &&
      kRestoreCursor.size() + kSaveCursor.size() - 1 < best_size) {
    best = kRestoreCursor;
    restored_ = true;
  }
  out += best;
  cursor_ = Cursor{row, column, true};
}

// The shortest move within `row` from column `from` to `to` (from != to) of
// the cursor standing there.
std::string Renderer::move_along(int row, int from, int to) const {
  std::string best = csi(count(to), 'G');
  const auto consider = [&best](std::optional<std::string> move) {
    if (move && move->size() < best.size()) best = std::move(*move);
  };
  if (to > from) {
    consider(csi(count(to - from), 'C'));
    consider(rewrite(row, from, to));
  } else {
    consider(csi(count(from - to), 'D'));
    // BS moves one column left everywhere and never wraps: a Backspace
    // at the end of a line then costs BS, blank, BS.
    if (from - to <= kLongestBackspaces) {
      consider(std::string(static_cast<std::size_t>(from - to), '\b'));
    }
  }
  return best;
}

// Whether LF goes from row `from` down to row `to` without scrolling: both
// inside the scroll region the renderer set, whose last row only scrolls.
bool Renderer::may_line_feed(int from, int to) const {
  return region_set_ && from < to && to <= frame_.height() - 1;
}

// The length of the move from where the terminal's cursor is.
std::size_t Renderer::move_cost(int row, int column) {
  const Cursor from = cursor_;
  const bool saved = saved_at_target_;
  const bool restored = restored_;
  std::string move;
  move_to(row, column, move);
  cursor_ = from;
  saved_at_target_ = saved;
  restored_ = restored;
  return received_size(move);
}

// What the terminal gets of `bytes`: where its output processing adds a CR
// to each LF, that CR too.
std::size_t Renderer::received_size(std::string_view bytes) const {
  if (!line_feed_returns_) return bytes.size();
  // cppcheck-suppress invalidLifetime ; the caller's bytes outlive the call
  return bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// The glyphs the terminal already shows in columns from..to-1 of `row`;
// none when the gap is long or runs past the frame.
std::optional<std::string> Renderer::rewrite(int row, int from, int to) const {
  if (to - from > kLongestRewrite || to - 1 > frame_.width()) return std::nullopt;
  std::string glyphs;
  for (int c = from; c < to; ++c) glyphs += (*glyphs_)[frame_.cell(row, c)];
  return glyphs;
}

// The cell where the cursor is to end; nothing saved yet in this output, so
// that a place saved is never taken from an earlier one.
void Renderer::aim_at(const Screen& screen) {
  target_ = Cursor{std::min(screen.cursor_row(), height_), std::min(screen.cursor_column(), width_),
                   true};
  saved_at_target_ = false;
  restored_ = false;
}

void Renderer::place_cursor(const Screen& screen, std::string& out) {
  move_to(std::min(screen.cursor_row(), height_), std::min(screen.cursor_column(), width_), out);
  if (const std::size_t save = out.find(kMaybeSave); save != std::string::npos) {
    if (restored_) {
      out.replace(save, 1, kSaveCursor);
    } else {
      out.erase(save, 1);
    }
  }
  frame_.set_cursor(screen.cursor_row(), screen.cursor_column());
  frame_.set_cursor_shape(screen.cursor_shape());
}

// A terminal that has not told its own shape is never sent one: it could
// not be given back.
void Renderer::send_shape(CursorShape shape, std::string& out) {
  if (!found_style_ || shape_ == shape) return;
  out += shape == CursorShape::Overwrite ? kUnderlineShape : kBarShape;
  shape_ = shape;
}

}  // namespace mero::terminal

#include "terminal/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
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
// Shifts by up to this many cells are always weighed; longer ones only
// where this many cells at an end of the changed span line up.
constexpr int kNearCounts = 4;
constexpr int kAnchor = 8;

// A column's place in a row's cells.
constexpr std::size_t cell_index(int column) { return static_cast<std::size_t>(column - 1); }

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
  if (new_frame) {
    draw_changes(screen, nullptr, out);
  } else {
    // Drawn from the top: a way back up to the cursor's place comes later.
    std::sort(events_.rows.begin(), events_.rows.end());
    draw_changes(screen, &events_.rows, out);
  }
  note_glyph_rows(new_frame || events_.cleared || events_.scrolled > 0 ? nullptr : &events_.rows);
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
// that may have changed (`changed`; null: any row may have).
void Renderer::note_glyph_rows(const std::vector<int>* changed) {
  if (changed == nullptr) {
    last_glyph_row_ = last_glyph_row_from(frame_.height());
    return;
  }
  int last = last_glyph_row_;
  if (last > 0 && events_.marked[static_cast<std::size_t>(last - 1)] && !row_shows_glyphs(last)) {
    last = last_glyph_row_from(last - 1);
  }
  for (const int row : *changed) {
    if (row > last && row_shows_glyphs(row)) last = row;
  }
  last_glyph_row_ = last;
}

int Renderer::last_glyph_row_from(int row) const {
  while (row > 0 && !row_shows_glyphs(row)) --row;
  return row;
}

bool Renderer::row_shows_glyphs(int row) const { return !blank_from(row, 1); }

// Whether the terminal shows only blanks from `column` to the frame's right
// edge: the first is a blank, and every cell is the one after it.
bool Renderer::blank_from(int row, int column) const {
  const auto cells = frame_.row(row).subspan(cell_index(column));
  return cells.empty() ||
         (cells.front() == Screen::kBlank &&
          std::memcmp(cells.data(), cells.data() + 1, cells.size() - 1) == 0);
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

// Only the rows listed in `changed`, from the top, can differ from what the
// terminal shows (every row when it is null). Cells off the terminal are only
// noted, so that a later repaint on a larger terminal has them.
void Renderer::draw_changes(const Screen& screen, const std::vector<int>* changed,
                            std::string& out) {
  const int rows = std::min(screen.height(), height_);
  const int columns = std::min(screen.width(), width_);
  std::vector<int>& all = all_rows_;
  if (changed == nullptr) {
    all.resize(static_cast<std::size_t>(screen.height()));
    for (int r = 1; r <= screen.height(); ++r) all[static_cast<std::size_t>(r - 1)] = r;
    changed = &all;
  }
  int last_row = 0;
  for (auto r = changed->rbegin(); r != changed->rend() && last_row == 0; ++r) {
    if (*r <= rows && row_differs(screen, *r, columns)) last_row = *r;
  }
  for (const int r : *changed) {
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
  int differing = 0;
  // Blanks alone shifted would line up nothing.
  const std::optional<Shift> shift =
      may_shift(screen, row) && !blank_from(row, first)
          ? shift_worth_trying(screen, row, columns, first, last, differing)
          : std::nullopt;
  if (!shift) {
    patch_row(screen, row, first, last, out);
    return;
  }
  const int cursor_row = std::min(screen.cursor_row(), height_);
  const int cursor_column = std::min(screen.cursor_column(), width_);
  const auto cost = [&](const std::string& bytes) {
    return received_size(bytes) + (finishing ? move_cost(cursor_row, cursor_column) : 0);
  };
  save_row(row, first, columns, before_);
  std::string shifted;
  // A shift moves the cells from its column to the row's end.
  shift_row(*shift, row, columns, shifted);
  patch_row(screen, row, first, columns, shifted);
  const std::size_t shifted_cost = cost(shifted);
  // Drawing the cells as they stand costs a byte for each at least: tried
  // only when that could be as short, and kept when it is.
  if (static_cast<std::size_t>(differing) <= shifted_cost) {
    save_row(row, first, columns, shifted_state_);
    restore_row(row, first, before_);
    std::string patched;
    patch_row(screen, row, first, last, patched);
    if (cost(patched) <= shifted_cost) {
      out += patched;
      return;
    }
    restore_row(row, first, shifted_state_);
  }
  out += shifted;
}

// Draws the cells of columns first..last that differ.
void Renderer::patch_row(const Screen& screen, int row, int first, int last, std::string& out) {
  const auto wanted = screen.row(row);
  const auto shown = frame_.row_to_write(row);
  for (int c = first; c <= last; ++c) {
    const std::uint8_t byte = wanted[cell_index(c)];
    if (byte == shown[cell_index(c)]) continue;
    draw_cell(row, c, byte, out);
    shown[cell_index(c)] = byte;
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

// The shift at the first changed column that leaves the fewest cells still
// to draw, when that is fewer than drawing without it (`differing`, the
// cells that differ now). Only a few counts are weighed, each in one pass
// over the row, so a row costs time in its width alone: those by up to
// kNearCounts cells, which typing and erasing a few characters need, the
// smallest first; and where none of them leaves as few as kAnchor cells to
// draw, the two of each direction that bring the cells at either end of the
// changed span to where the frame now has them (a stretch pasted or cut).
std::optional<Renderer::Shift> Renderer::shift_worth_trying(const Screen& screen, int row,
                                                            int columns, int first, int last,
                                                            int& differing) const {
  const auto shown = frame_.row(row);
  const auto wanted = screen.row(row);
  differing = 0;
  for (int c = first; c <= last; ++c) differing += wanted[cell_index(c)] != shown[cell_index(c)];
  // A shift by more cells than the changed span cannot line anything up.
  const int most = std::min(last - first, columns - first);
  std::optional<Shift> best;
  int best_cost = differing;
  const auto weigh = [&](int count, bool insert) {
    int cost = 0;
    for (int c = first; c <= columns && cost < best_cost; ++c) {
      std::uint8_t moved = Screen::kBlank;
      if (insert && c >= first + count) moved = shown[cell_index(c - count)];
      if (!insert && c + count <= columns) moved = shown[cell_index(c + count)];
      cost += wanted[cell_index(c)] != moved;
    }
    if (cost < best_cost) {
      best = Shift{first, count, insert};
      best_cost = cost;
    }
  };
  for (int count = 1; count <= std::min(most, kNearCounts); ++count) {
    weigh(count, true);
    weigh(count, false);
  }
  if (most <= kNearCounts || best_cost <= kAnchor) return best;
  for (const bool insert : {true, false}) {
    for (const int count : anchored_counts(screen, row, columns, first, last, insert)) {
      if (count != 0) weigh(count, insert);
    }
  }
  return best;
}

// The counts above kNearCounts by which a shift at `first` lines up the
// kAnchor cells from `first`, or those up to `last`, with where they now
// stand: the first count found for each end, 0 where none is (or the tail's
// is the head's).
std::array<int, 2> Renderer::anchored_counts(const Screen& screen, int row, int columns,
                                             int first, int last, bool insert) const {
  const int most = std::min(last - first, columns - first);
  std::array<int, 2> counts{};
  // The cells of `from` move right by the count into `to`: the frame's
  // into the screen's for an insert, the screen's into the frame's for a
  // delete.
  const auto from = insert ? frame_.row(row) : screen.row(row);
  const auto to = insert ? screen.row(row) : frame_.row(row);
  const auto lined_up = [&](int start, int count, int length) {
    for (int j = 0; j < length; ++j) {
      if (to[cell_index(start + count + j)] != from[cell_index(start + j)]) return false;
    }
    return true;
  };
  const int head = std::min(kAnchor, columns - first);
  for (int count = kNearCounts + 1; count <= most && first + count + head - 1 <= columns; ++count) {
    if (lined_up(first, count, head)) {
      counts[0] = count;
      break;
    }
  }
  const int tail = std::min(kAnchor, last - first);
  for (int count = kNearCounts + 1; count <= most && last - count - tail + 1 >= first; ++count) {
    if (lined_up(last - count - tail + 1, count, tail)) {
      if (counts[0] != count) counts[1] = count;
      break;
    }
  }
  return counts;
}

// Insert characters (ICH) or delete characters (DCH) at the shift's column:
// the cursor stays, blanks fill the cells opened up.
void Renderer::shift_row(const Shift& shift, int row, int columns, std::string& out) {
  move_to(row, shift.column, out);
  out += csi(count(shift.count), shift.insert ? '@' : 'P');
  const auto cells = frame_.row_to_write(row).first(static_cast<std::size_t>(columns));
  const auto at = cells.begin() + shift.column - 1;
  const auto moved = std::min(shift.count, columns - shift.column + 1);
  if (shift.insert) {
    std::copy_backward(at, cells.end() - moved, cells.end());
    std::fill(at, at + moved, Screen::kBlank);
  } else {
    std::copy(at + moved, cells.end(), at);
    std::fill(cells.end() - moved, cells.end(), Screen::kBlank);
  }
}

// The cells of columns first..columns and the cursor, kept in `state`
// (whose room is used again).
void Renderer::save_row(int row, int first, int columns, RowState& state) const {
  const auto cells = frame_.row(row);
  state.cells.assign(cells.begin() + first - 1, cells.begin() + columns);
  state.cursor = cursor_;
  state.saved_at_target = saved_at_target_;
  state.restored = restored_;
}

void Renderer::restore_row(int row, int first, const RowState& state) {
  std::copy(state.cells.begin(), state.cells.end(), frame_.row_to_write(row).begin() + first - 1);
  cursor_ = state.cursor;
  saved_at_target_ = state.saved_at_target;
  restored_ = state.restored;
}

// A write in the terminal's last column leaves it in the pending wrap
// state. Terminals differ in where the cursor then stands and in what a
// move from there does, so the next move is absolute. They agree on one
// thing: the next glyph printed goes to column 1 of the row below.
// A glyph where the cursor already stands needs no move at all: a screenful
// is mostly runs of them, so that is asked first.
void Renderer::draw_cell(int row, int column, std::uint8_t byte, std::string& out) {
  const bool here = cursor_.known && cursor_.row == row && cursor_.column == column;
  if (!here && !wraps_to(row, column) && !rewrite_to_edge(row, column, out)) {
    move_to(row, column, out);
  }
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
  if (cursor_.known) {
    consider(straight(row, column));
    consider(line_feeds(row, column, best_size));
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

// Straight up or down from the cursor, known to the terminal, to another row
// in its column, or to column 1 after a CR. A move down stops at the scroll
// region's bottom, so it never leaves the region.
std::optional<std::string> Renderer::straight(int row, int column) const {
  if (row == cursor_.row || (row > cursor_.row && !stays_in_region(row))) return std::nullopt;
  const std::string rows = row > cursor_.row ? csi(count(row - cursor_.row), 'B')
                                             : csi(count(cursor_.row - row), 'A');
  if (cursor_.column == column) return rows;
  if (column == 1) return "\r" + rows;
  return std::nullopt;
}

// A LF for each row down, never a scroll inside the region; a CR first
// unless the terminal makes each LF return to column 1 itself. None where
// the LFs alone would take `longest` bytes or more.
std::optional<std::string> Renderer::line_feeds(int row, int column, std::size_t longest) const {
  if (!may_line_feed(cursor_.row, row)) return std::nullopt;
  const std::string_view back = line_feed_returns_ ? "" : "\r";
  const auto rows = static_cast<std::size_t>(row - cursor_.row);
  if (back.size() + rows >= longest) return std::nullopt;
  std::string feeds{back};
  feeds.append(rows, '\n');
  if (column > 1) feeds += move_along(row, 1, column);
  return feeds;
}

// The shortest move within `row` from column `from` to `to` (from != to) of
// the cursor standing there.
std::string Renderer::move_along(int row, int from, int to) const {
  // The column always has its number: some terminals (Eterm) take a bare
  // CSI G for column 2.
  std::string best = csi(std::to_string(to), 'G');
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
    if (to == 1) consider(std::string("\r"));
  }
  return best;
}

// Whether a move down from the cursor's row to `to` gets there: outside the
// scroll region, or inside it to a row of it.
bool Renderer::stays_in_region(int to) const {
  return !region_set_ || cursor_.row > frame_.height() - 1 || to <= frame_.height() - 1;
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

/*
 * Wraps a libvterm terminal so that tests can compare what a user would see. Bytes enter through
 * feed; libvterm updates its cells and calls back into the object, which records cursor looks,
 * bells, replies and damaged rows. Cell text and cursor position are not copied but asked from
 * libvterm at each call. Positions are 1-based outside and 0-based inside libvterm, and the
 * conversion is made at the point of each call.
 */
#include "support/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <sstream>

namespace mero {
namespace {

// Encodes one code point in one to four bytes: U+2500 is below 0x10000 and gives E2 94 80, the top
// 4 bits in the first byte and 6 bits in each of the others.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Callers pass 1-based positions; libvterm counts from 0, so row 1, column 1 is its cell 0,0.
VTermScreenCell read_cell(VTermScreen* screen, int row, int column) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols)
    : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols),
      damaged_rows_(static_cast<std::size_t>(rows), false) {
  vterm_set_utf8(vt_, 1);
  // libvterm takes plain C functions, so the lambda captures nothing and gets the object back
  // through `user`. The object's address must therefore stay the same for its whole life.
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, std::size_t length, void* user) {
        static_cast<VtermScreen*>(user)->replies_.append(bytes, length);
      },
      this);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer to this table rather than a copy. Screens can share
  // it, since each passes its own `this`.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    // These lambdas translate libvterm's types into the plain ones of the handlers, so the header
    // need not include vterm.h.
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return on_settermprop(prop, value, user);
    };
    c.bell = on_bell;
    c.damage = [](VTermRect rect, void* user) {
      return on_damage(rect.start_row, rect.end_row, user);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Comes after the callbacks are set, so the properties announced by the reset reach this object.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

int VtermScreen::on_settermprop(int prop, void* value, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  // VTermValue is a union: the property decides which member is valid, a number for the shape and
  // a boolean for the other three.
  const auto* v = static_cast<const VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_CURSORSHAPE:
      self->shape_ = v->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? VtermCursorShape::Underline
                     : v->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? VtermCursorShape::Bar
                                                                     : VtermCursorShape::Block;
      break;
    case VTERM_PROP_CURSORBLINK: self->blinking_ = v->boolean; break;
    case VTERM_PROP_CURSORVISIBLE: self->visible_ = v->boolean; break;
    case VTERM_PROP_ALTSCREEN: self->altscreen_ = v->boolean; break;
    default: break;
  }
  return 1;
}

int VtermScreen::on_bell(void* user) {
  ++static_cast<VtermScreen*>(user)->bells_;
  return 1;
}

int VtermScreen::on_damage(int start_row, int end_row, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  // end_row is exclusive: a rectangle from 2 to 4 marks indexes 2 and 3, which row_damaged knows
  // as rows 3 and 4. The bounds are clamped to the flags there are.
  const int end = std::min(end_row, static_cast<int>(self->damaged_rows_.size()));
  for (int row = std::max(start_row, 0); row < end; ++row) {
    self->damaged_rows_[static_cast<std::size_t>(row)] = true;
  }
  return 1;
}

void VtermScreen::feed(std::string_view bytes) {
  // Declared outside the block because `bytes` may point into it until the write below.
  std::string processed;
  if (cr_before_lf_) {
    for (const char byte : bytes) {
      // A CR is added even after an existing one, so CR LF arrives as CR CR LF, just as onlcr
      // would send it.
      if (byte == '\n') processed += '\r';
      processed += byte;
    }
    bytes = processed;
  }
  vterm_input_write(vt_, bytes.data(), bytes.size());
  // Hands over any damage libvterm still holds back, so the row flags are current when feed
  // returns.
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // Done before vterm_set_size, which can report damage for the new rows while it runs.
  damaged_rows_.assign(static_cast<std::size_t>(rows), false);
  vterm_set_size(vt_, rows, cols);
}

std::string VtermScreen::cell_text(int row, int column) const {
  const VTermScreenCell cell = read_cell(screen_, row, column);
  std::string out;
  // 0 is a cell never written; (uint32_t)-1 the right half of a wide glyph.
  if (cell.chars[0] == 0 || cell.chars[0] == static_cast<std::uint32_t>(-1)) return " ";
  // A cell may hold a base character with combining marks; a 0 ends the list unless it fills the
  // array.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    append_utf8(out, cell.chars[i]);
  }
  return out;
}

bool VtermScreen::cell_styled(int row, int column) const {
  const VTermScreenCell cell = read_cell(screen_, row, column);
  const VTermScreenCellAttrs& a = cell.attrs;
  const bool attributes = a.bold || a.underline || a.italic || a.blink || a.reverse ||
                          a.strike || a.font || a.dwl || a.dhl;
  // The macros test a flag, not the shade: a colour set explicitly counts as styled even if it
  // looks like the default.
  return attributes || !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ||
         !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

std::string VtermScreen::row_text(int row) const {
  std::string out;
  // The right half of a wide glyph comes back as " ", so such a glyph is followed by a space here.
  for (int c = 1; c <= cols_; ++c) out += cell_text(row, c);
  return out;
}

std::string VtermScreen::row_trimmed(int row) const { return trim_right(row_text(row)); }

int VtermScreen::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::string VtermScreen::dump() const {
  std::ostringstream out;
  out << rows_ << "x" << cols_ << " screen, cursor at " << cursor_row() << ","
      << cursor_column() << "\n";
  for (int r = 1; r <= rows_; ++r) {
    out << (r < 10 ? " " : "") << r << " |" << row_trimmed(r) << "\n";
  }
  return out.str();
}

testing::AssertionResult screen_shows(const VtermScreen& screen,
                                      const std::vector<std::string>& expected) {
  // Extra expected rows are a failure of their own, as the loop below would never look at them.
  if (static_cast<int>(expected.size()) > screen.rows()) {
    return testing::AssertionFailure() << expected.size() << " rows expected on a screen of "
                                       << screen.rows() << "\n" << screen.dump();
  }
  for (int r = 1; r <= screen.rows(); ++r) {
    // With two expected rows on a screen of 25, rows 3 to 25 are compared with an empty string.
    // Both sides are trimmed, so trailing blanks never decide.
    const std::string want =
        r <= static_cast<int>(expected.size()) ? trim_right(expected[r - 1]) : std::string();
    const std::string got = screen.row_trimmed(r);
    if (got != want) {
      return testing::AssertionFailure() << "row " << r << " shows \"" << got
                                         << "\", expected \"" << want << "\"\n"
                                         << screen.dump();
    }
  }
  return testing::AssertionSuccess();
}

// Lets a test write its rows as a braced list; they are copied into strings for the overload
// above.
testing::AssertionResult screen_shows(const VtermScreen& screen,
                                      std::initializer_list<std::string_view> expected) {
  return screen_shows(screen, std::vector<std::string>(expected.begin(), expected.end()));
}

}  // namespace mero

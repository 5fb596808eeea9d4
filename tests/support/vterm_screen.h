#pragma once
// VtermScreen: a terminal emulator (libvterm) for tests. Feed it the bytes a
// program sent to its terminal, then read back the cells, cursor and bells.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace mero {

enum class VtermCursorShape { Block, Underline, Bar };

class VtermScreen {
 public:
  // A UTF-8 terminal of `rows` x `cols`, cursor at 1,1, block cursor.
  VtermScreen(int rows, int cols);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  // From now on each LF fed arrives as CR LF, as a Linux terminal's output
  // processing (stty opost onlcr) delivers it; libvterm itself does none.
  void add_cr_before_lf(bool on) { cr_before_lf_ = on; }
  // The terminal changes size (contents kept where they fit, as libvterm does).
  void resize(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Row `row` (1-based) as UTF-8, one glyph per cell, blank cells as " ".
  // row_text keeps every cell (always `cols` glyphs); row_trimmed drops the
  // trailing blanks.
  std::string row_text(int row) const;
  std::string row_trimmed(int row) const;
  // The glyph of one cell (1-based) as UTF-8; a blank cell is " ".
  std::string cell_text(int row, int column) const;
  // True when the cell has any attribute or a non-default colour.
  bool cell_styled(int row, int column) const;

  // The cursor, 1-based.
  int cursor_row() const;
  int cursor_column() const;
  VtermCursorShape cursor_shape() const { return shape_; }
  bool cursor_blinking() const { return blinking_; }
  bool cursor_visible() const { return visible_; }
  bool alternate_screen() const { return altscreen_; }
  int bells() const { return bells_; }
  // Whether anything was drawn, erased or scrolled on row `row` (1-based)
  // since the last forget_damage().
  bool row_damaged(int row) const { return damaged_rows_.at(static_cast<std::size_t>(row - 1)); }
  void forget_damage() { damaged_rows_.assign(damaged_rows_.size(), false); }
  // What the terminal answered (status reports, device attributes): bytes
  // sent to it that asked a question. Empty unless something asked.
  const std::string& replies() const { return replies_; }

  // Every row trimmed, numbered, with the cursor; for failure messages.
  std::string dump() const;

 private:
  static int on_settermprop(int prop, void* value, void* user);
  static int on_bell(void* user);
  static int on_damage(int start_row, int end_row, void* user);

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int cols_;
  VtermCursorShape shape_ = VtermCursorShape::Block;
  bool blinking_ = true;
  bool visible_ = true;
  bool altscreen_ = false;
  bool cr_before_lf_ = false;
  int bells_ = 0;
  std::string replies_;
  std::vector<bool> damaged_rows_;
};

// The whole screen against the expected rows, compared trimmed; rows past
// the end of `expected` must be blank. On a mismatch the message names the
// first differing row and holds the dump.
testing::AssertionResult screen_shows(const VtermScreen& screen,
                                      const std::vector<std::string>& expected);
testing::AssertionResult screen_shows(const VtermScreen& screen,
                                      std::initializer_list<std::string_view> expected);

}  // namespace mero

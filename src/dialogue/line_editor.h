#pragma once
// LineEditor: reads one line from the keyboard with the editing keys (typing
// in overwrite or insert mode, Backspace, Del, cursor moves, word moves, Tab,
// Esc, the 255-character limit, the break) and has a LineView draw it.
// The line is held in wiped memory: it may be a passphrase or a passkey.

#include <cstddef>
#include <optional>
#include <string_view>

#include "dialogue/key.h"
#include "dialogue/keyboard.h"
#include "dialogue/line_buffer.h"
#include "dialogue/line_keys.h"
#include "text/text.h"
#include "text/wiped_string.h"

namespace mero {

// Where the line being edited is drawn. The console implements it.
class LineView {
 public:
  virtual ~LineView() = default;
  // Show `chars` with the cursor before chars[cursor] (cursor == size: at
  // the end). Characters from `first_changed` on may differ from the last
  // draw; `old_length` is the length last drawn (removed characters are
  // blanked). `insert` selects the cursor shape.
  virtual void draw(std::string_view chars, std::size_t cursor, bool insert,
                    std::size_t first_changed, std::size_t old_length) = 0;
  virtual void bell() = 0;
  // Ctrl-T: switches the label row on or off.
  virtual void toggle_labels() = 0;
  // Called before the editor blocks waiting for a key.
  virtual void flush() = 0;
};

class LineEditor {
 public:
  LineEditor(Keyboard& keyboard, LineView& view) : keyboard_(keyboard), view_(view) {
    drawn_.reserve(LineBuffer::kMaxLength);
  }

  // Edits a new, empty line until Enter and returns it. Draws the cursor at
  // the end of the line before returning. On Ctrl-C or Ctrl-Break: cursor to
  // the end of the line, waiting keys discarded, then throws Break. At the
  // end of a redirected input raises "Input past end of file".
  Text edit();

 private:
  Key next_key();
  // How many characters `key` would type into `line` (0: it is no typing).
  static std::size_t typed_count(Key key, const LineBuffer& line);
  // Puts `first` and the typed keys already waiting behind it into the line
  // as one group, drawn once; the first other key is kept for later.
  void type_group(Key first);
  // Drops the rest of the paste (0: none) of a group that was refused.
  void refuse_paste(std::uint8_t paste);
  // Drops the typed keys waiting behind a group that was refused.
  void refuse_typing_behind();
  // Handles a key that is not typing. Returns true when it ends the line.
  bool handle(Edit edit);
  // Draws the line if it differs from what was drawn last.
  void show();

  Keyboard& keyboard_;
  LineView& view_;
  LineBuffer line_;
  LineBuffer draft_;  // a group being typed (see type_group); wiped after it
  std::optional<Key> pending_;  // taken from the keyboard, not yet handled
  bool none_waiting_ = false;   // the keyboard has just been asked and had no key
  WipedString drawn_;
  std::size_t drawn_cursor_ = 0;
  bool drawn_insert_ = false;
};

}  // namespace mero

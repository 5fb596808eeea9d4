#pragma once
// The line editor's key table: which edit each key stands for, and which
// edits switch insert mode off before they act.

#include <cstdint>

#include "dialogue/key.h"

namespace mero {

enum class Edit : std::uint8_t {
  Type,          // the key's character goes into the line
  Tab,           // blanks up to the next tab stop, typed
  Enter,         // ends the line
  Break,         // Ctrl-C, Ctrl-Break
  EndOfInput,    // a redirected input has ended
  Backspace,
  Delete,
  Left,
  Right,         // at the end of the line it types a blank
  Home,
  End,
  WordLeft,
  WordRight,
  CutToEnd,      // deletes from the cursor to the end
  Clear,         // deletes the whole line
  ToggleInsert,
  ToggleLabels,  // the label row; the line stays as it is
  EndInsert,     // Ctrl-J: only switches insert mode off
  Ignore,        // F1 to F12: nothing at all
  Beep,          // a key without a meaning in the line
};

// The edit that `key` stands for.
Edit edit_for(Key key);

// Whether `edit` switches insert mode off before it acts.
bool ends_insert(Edit edit);

}  // namespace mero

#include "dialogue/line_keys.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace mero {
namespace {

// Characters 0 to 31. Ctrl-A, D, O, P, Q, S, V, W, X, Y and Z type their
// character; Ctrl-G, L, ^, _ and byte 0 have no meaning.
constexpr std::array<Edit, 32> kControlCharacters = {
    Edit::Beep,          // 0
    Edit::Type,          // 1  Ctrl-A
    Edit::WordLeft,      // 2  Ctrl-B
    Edit::Break,         // 3  Ctrl-C
    Edit::Type,          // 4  Ctrl-D
    Edit::CutToEnd,      // 5  Ctrl-E
    Edit::WordRight,     // 6  Ctrl-F
    Edit::Beep,          // 7  Ctrl-G
    Edit::Backspace,     // 8  Backspace, Ctrl-H
    Edit::Tab,           // 9  Tab, Ctrl-I
    Edit::EndInsert,     // 10 Ctrl-J
    Edit::Home,          // 11 Ctrl-K
    Edit::Beep,          // 12 Ctrl-L
    Edit::Enter,         // 13 Enter, Ctrl-M
    Edit::End,           // 14 Ctrl-N
    Edit::Type,          // 15 Ctrl-O
    Edit::Type,          // 16 Ctrl-P
    Edit::Type,          // 17 Ctrl-Q
    Edit::ToggleInsert,  // 18 Ctrl-R
    Edit::Type,          // 19 Ctrl-S
    Edit::ToggleLabels,  // 20 Ctrl-T
    Edit::Clear,         // 21 Ctrl-U
    Edit::Type,          // 22 Ctrl-V
    Edit::Type,          // 23 Ctrl-W
    Edit::Type,          // 24 Ctrl-X
    Edit::Type,          // 25 Ctrl-Y
    Edit::Type,          // 26 Ctrl-Z
    Edit::Clear,         // 27 Esc
    Edit::Right,         // 28 Ctrl-backslash
    Edit::Left,          // 29 Ctrl-]
    Edit::Beep,          // 30 Ctrl-^
    Edit::Beep,          // 31 Ctrl-_
};

// Keys without a character that have a meaning; every other scan code
// (Up, Down, PgUp, PgDn, Ctrl-Home, Shift-Tab, Alt combinations...) beeps.
constexpr std::pair<std::uint8_t, Edit> kScanKeys[] = {
    {scan::kDelete, Edit::Delete},      {scan::kLeft, Edit::Left},
    {scan::kRight, Edit::Right},        {scan::kHome, Edit::Home},
    {scan::kEnd, Edit::End},            {scan::kCtrlLeft, Edit::WordLeft},
    {scan::kCtrlRight, Edit::WordRight}, {scan::kCtrlEnd, Edit::CutToEnd},
    {scan::kInsert, Edit::ToggleInsert}, {scan::kF11, Edit::Ignore},
    {scan::kF12, Edit::Ignore},
};

constexpr Edit kEndsInsert[] = {
    Edit::Enter,    Edit::Left,     Edit::Right, Edit::Home,  Edit::End,
    Edit::WordLeft, Edit::WordRight, Edit::CutToEnd, Edit::Clear, Edit::EndInsert,
};

Edit edit_for_scan(std::uint8_t code) {
  if (code >= scan::kF1 && code <= scan::kF10) return Edit::Ignore;
  for (const auto& [scan_code, edit] : kScanKeys) {
    if (scan_code == code) return edit;
  }
  return Edit::Beep;
}

}  // namespace

Edit edit_for(Key key) {
  switch (key.kind) {
    case Key::Kind::Character:
      return key.code < kControlCharacters.size() ? kControlCharacters[key.code] : Edit::Type;
    case Key::Kind::Scan:
      return edit_for_scan(key.code);
    case Key::Kind::Break:
      return Edit::Break;
    case Key::Kind::EndOfInput:
      return Edit::EndOfInput;
  }
  return Edit::Beep;
}

bool ends_insert(Edit edit) {
  return std::ranges::find(kEndsInsert, edit) != std::end(kEndsInsert);
}

}  // namespace mero

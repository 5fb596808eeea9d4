#pragma once
// SmallConsole: a fixture holding a Console of 20 columns, viewport rows 1
// to 5 and last row 6, on a recording display and scripted keys; small
// enough that a test writes out every row it expects.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/console.h"
#include "support/fake_display.h"
#include "support/fake_keyboard.h"

namespace mero {

// The rows of a screen, top first, trailing blanks removed.
using Rows = std::vector<std::string>;
// A cursor position: row, column (1-based).
using Cursor = std::pair<int, int>;

class SmallConsole : public testing::Test {
 protected:
  static constexpr int kWidth = 20;
  static constexpr int kHeight = 6;

  // Every row of the console.
  Rows rows();
  // The visible cursor as a flush shows it.
  Cursor cursor();
  // The keys of `chars` followed by Enter, as one batch typed ahead.
  void type_line(std::string_view chars);

  RecordingDisplay display;
  ScriptedKeyboard keys;
  Console console{display, keys, kWidth, kHeight};
};

}  // namespace mero

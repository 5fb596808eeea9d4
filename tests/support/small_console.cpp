/*
 * Reads rows straight from the console's screen but the cursor from the display, which is why
 * cursor() flushes first and rows() does not.
 */
#include "support/small_console.h"

#include "support/keys.h"

namespace mero {

Rows SmallConsole::rows() {
  Rows all;
  for (int row = 1; row <= kHeight; ++row) all.push_back(screen_row(console.screen(), row));
  return all;
}

Cursor SmallConsole::cursor() {
  console.flush();
  return {display.shown().cursor_row(), display.shown().cursor_column()};
}

void SmallConsole::type_line(std::string_view chars) {
  std::vector<Key> batch = typed_keys(chars);
  batch.push_back(kEnter);
  keys.then(batch);
}

}  // namespace mero

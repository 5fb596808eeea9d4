#pragma once
// Display: where the console's output goes. A terminal display shows the
// grid (show); a transcript display writes the stream of what was printed
// (the transcript_* calls). The console makes every call; each display uses
// the ones that concern it and ignores the rest.

#include <string_view>

#include "dialogue/screen.h"

namespace mero {

class Display {
 public:
  virtual ~Display() = default;

  // Make the host show `screen` as it is now. Called before every blocking
  // key wait and at every end; a display sends only what changed.
  virtual void show(Screen& screen) = 0;
  // Sound the bell once.
  virtual void bell() = 0;

  // Printed text, in code-page bytes, every byte a glyph (tabs already expanded).
  virtual void transcript_text(std::string_view bytes) = 0;
  // A line end that the program wrote (not a wrap at the right edge).
  virtual void transcript_line_end() = 0;
  // Bytes written to standard output exactly as they are (failure report, "*Break*").
  virtual void transcript_bytes(std::string_view bytes) = 0;
};

}  // namespace mero

#pragma once
// Transcript: standard output when it is no terminal, or one that cannot move
// its cursor (TERM=dumb). It gets the stream of what the console printed,
// line ends included, rather than a grid.

#include <string_view>

namespace mero {

class Transcript {
 public:
  virtual ~Transcript() = default;

  // Printed text, in code-page bytes, every byte a glyph (tabs already expanded).
  virtual void text(std::string_view bytes) = 0;
  // A line end that the program wrote (not a wrap at the right edge).
  virtual void line_end() = 0;
  // Bytes written to standard output exactly as they are (failure report, "*Break*").
  virtual void bytes(std::string_view raw) = 0;
  // Sends what is waiting. Called where a terminal would be shown the grid.
  virtual void flush() = 0;
};

}  // namespace mero

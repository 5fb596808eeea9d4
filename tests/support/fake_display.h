#pragma once
// RecordingDisplay: a grid display and a transcript at once, for tests. It
// keeps a copy of the last screen shown, counts bells and show() calls, and
// records the transcript as text.

#include <string>
#include <string_view>

#include "dialogue/grid_display.h"
#include "dialogue/screen.h"
#include "dialogue/transcript.h"

namespace mero {

// The transcript is one string: printed text as it came, "\n" for every line
// end the program wrote, and the raw bytes exactly.
class RecordingDisplay : public GridDisplay, public Transcript {
 public:
  void show(Screen& screen) override;
  void bell() override { ++bells_; }
  void text(std::string_view bytes) override { transcript_.append(bytes); }
  void line_end() override { transcript_ += '\n'; }
  void bytes(std::string_view raw) override { transcript_.append(raw); }
  void flush() override {}

  // The screen as last shown (a blank 1x1 screen before the first show).
  const Screen& shown() const { return shown_; }
  // Row `row` (1-based) of the last shown screen, trailing blanks removed.
  std::string shown_row(int row) const;
  int bells() const { return bells_; }
  int shows() const { return shows_; }
  const std::string& transcript() const { return transcript_; }

 private:
  Screen shown_{1, 1};
  int bells_ = 0;
  int shows_ = 0;
  std::string transcript_;
};

// Row `row` (1-based) of `screen`, trailing blanks removed.
std::string screen_row(const Screen& screen, int row);

}  // namespace mero

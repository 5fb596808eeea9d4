#pragma once
// TranscriptDisplay: standard output is a file or a pipe. Writes plain text,
// no escape sequences: printed text as UTF-8 glyphs, line ends as LF, the
// failure report's bytes exactly. Clears and the bell write nothing.

#include <string>

#include "dialogue/display.h"

namespace mero::terminal {

class TranscriptDisplay : public Display {
 public:
  explicit TranscriptDisplay(int fd);
  ~TranscriptDisplay() override;

  void show(Screen& screen) override;  // writes what is waiting
  void bell() override {}
  void transcript_text(std::string_view bytes) override;
  void transcript_line_end() override;
  void transcript_bytes(std::string_view bytes) override;

 private:
  void send();

  int fd_;
  std::string pending_;
};

}  // namespace mero::terminal

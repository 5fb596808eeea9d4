#pragma once
// TranscriptDisplay: the transcript when standard output is a file, a pipe
// or a terminal that cannot move its cursor. Writes plain text, no escape
// sequences: printed text as UTF-8 glyphs, line ends as given (LF, or CR LF
// for a terminal in raw mode), the failure report's bytes exactly.

#include <string>
#include <string_view>

#include "dialogue/transcript.h"

namespace mero::terminal {

class TranscriptDisplay final : public Transcript {
 public:
  explicit TranscriptDisplay(int fd, std::string_view line_end = "\n");
  ~TranscriptDisplay() override;

  void text(std::string_view bytes) override;
  void line_end() override;
  void bytes(std::string_view raw) override;
  // Writes what is waiting.
  void flush() override;

 private:

  int fd_;
  std::string line_end_;
  std::string pending_;
};

}  // namespace mero::terminal

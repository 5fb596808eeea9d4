#pragma once
// TranscriptDisplay: the transcript when standard output is a file or a
// pipe. Writes plain text, no escape sequences: printed text as UTF-8
// glyphs, line ends as LF, the failure report's bytes exactly.

#include <string>

#include "dialogue/transcript.h"

namespace mero::terminal {

class TranscriptDisplay final : public Transcript {
 public:
  explicit TranscriptDisplay(int fd);
  ~TranscriptDisplay() override;

  void text(std::string_view bytes) override;
  void line_end() override;
  void bytes(std::string_view raw) override;
  // Writes what is waiting.
  void flush() override;

 private:

  int fd_;
  std::string pending_;
};

}  // namespace mero::terminal

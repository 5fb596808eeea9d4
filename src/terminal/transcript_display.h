#pragma once
// TranscriptDisplay: the transcript when standard output is a file, a pipe
// or a terminal that cannot move its cursor. Writes plain text, no escape
// sequences: printed text as UTF-8 glyphs, line ends as given (LF, or what
// a terminal needs), the failure report's bytes exactly. On a
// file or a pipe every line goes out as it ends, and a refused write ends
// the run before it goes on to anything else (a save).

#include <string>
#include <string_view>

#include "dialogue/transcript.h"
#include "text/wiped_string.h"

namespace mero::terminal {

class TranscriptDisplay final : public Transcript {
 public:
  // With `refusal_ends_run` (a file or a pipe), each line is written as it
  // ends, and the first write that the output refuses throws OutputFailed;
  // nothing is written after it.
  explicit TranscriptDisplay(int fd, std::string_view line_end = "\n",
                             bool refusal_ends_run = false);
  ~TranscriptDisplay() override;

  void text(std::string_view bytes) override;
  void line_end() override;
  void bytes(std::string_view raw) override;
  // Writes what is waiting.
  void flush() override;
  // The output is a terminal whose output processing may turn each LF into
  // CR LF (`line_feed_returns`): every line end, the raw bytes' CR LF too,
  // is then a LF alone, else CR LF; never CR CR LF.
  void on_terminal(bool line_feed_returns);
  // The errno value of the refusal that ended the run, or 0.
  int refusal() const { return refusal_; }

 private:
  int fd_;
  std::string line_end_;
  bool refusal_ends_run_;
  int refusal_ = 0;
  bool cr_lf_as_lf_ = false;
  // The typed and the transformed texts pass through it.
  WipedString pending_;
};

}  // namespace mero::terminal

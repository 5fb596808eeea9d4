#include "terminal/transcript_display.h"

namespace mero::terminal {

TranscriptDisplay::TranscriptDisplay(int fd) : fd_(fd) {}
TranscriptDisplay::~TranscriptDisplay() = default;
void TranscriptDisplay::show(Screen&) {}
void TranscriptDisplay::transcript_text(std::string_view) {}
void TranscriptDisplay::transcript_line_end() {}
void TranscriptDisplay::transcript_bytes(std::string_view) {}
void TranscriptDisplay::send() { (void)fd_; }

}  // namespace mero::terminal

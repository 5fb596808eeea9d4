#include "terminal/transcript_display.h"

#include <cstdint>

#include "terminal/cp437.h"
#include "terminal/write_all.h"

namespace mero::terminal {

TranscriptDisplay::TranscriptDisplay(int fd, std::string_view line_end)
    : fd_(fd), line_end_(line_end) {}

TranscriptDisplay::~TranscriptDisplay() { flush(); }

// Printable ASCII as itself, every other byte as its glyph, as on a screen.
void TranscriptDisplay::text(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      pending_ += c;
    } else {
      pending_ += cp437_utf8(byte);
    }
  }
}

void TranscriptDisplay::line_end() { pending_ += line_end_; }

void TranscriptDisplay::bytes(std::string_view raw) { pending_.append(raw); }

void TranscriptDisplay::flush() {
  write_all(fd_, pending_);
  pending_.clear();
}

}  // namespace mero::terminal

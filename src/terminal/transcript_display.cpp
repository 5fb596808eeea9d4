/*
 * Text, line ends and raw bytes gather in one pending buffer, which flush() writes to the
 * descriptor and wipes. After a refusal that ends the run, later flushes only wipe.
 */
#include "terminal/transcript_display.h"

#include <cstdint>

#include "failure/failure.h"
#include "terminal/cp437.h"
#include "terminal/line_feed.h"
#include "terminal/write_all.h"

namespace mero::terminal {

TranscriptDisplay::TranscriptDisplay(int fd, std::string_view line_end, bool refusal_ends_run)
    : fd_(fd), line_end_(line_end), refusal_ends_run_(refusal_ends_run) {}

TranscriptDisplay::~TranscriptDisplay() {
  try {
    flush();
  } catch (const OutputFailed&) {
    // The run has ended already; the refusal is kept for its end.
  }
}

// Printable ASCII as itself, every other byte as its glyph, as on a screen.
void TranscriptDisplay::text(std::string_view bytes) {
  // Control bytes become glyphs here too, so line breaks must come through line_end() or bytes().
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      pending_ += c;
    } else {
      pending_ += cp437_utf8(byte);
    }
  }
}

void TranscriptDisplay::line_end() {
  pending_ += line_end_;
  // Otherwise lines wait for an explicit flush() or the destructor.
  if (refusal_ends_run_) flush();
}

void TranscriptDisplay::bytes(std::string_view raw) {
  if (!cr_lf_as_lf_) {
    pending_.append(raw);
    return;
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Drops only a CR directly before a LF: "a\r\nb" becomes "a\nb", while a lone CR stays.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    pending_ += raw[i];
  }
}

void TranscriptDisplay::on_terminal(bool line_feed_returns) {
  cr_lf_as_lf_ = line_feed_returns;
  line_end_ = line_end_for(line_feed_returns);
}

void TranscriptDisplay::flush() {
  if (refusal_ != 0) return pending_.wipe();
  const int refused = write_all(fd_, pending_);
  pending_.wipe();
  // Without refusal_ends_run_, a failed write is ignored and its text is already gone.
  if (refused != 0 && refusal_ends_run_) {
    refusal_ = refused;
    throw OutputFailed{refused};
  }
}

}  // namespace mero::terminal

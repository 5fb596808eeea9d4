#include "terminal/transcript_display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "terminal/cp437.h"

namespace mero::terminal {

TranscriptDisplay::TranscriptDisplay(int fd) : fd_(fd) {}

TranscriptDisplay::~TranscriptDisplay() { send(); }

void TranscriptDisplay::show(Screen&) { send(); }

// Printable ASCII as itself, every other byte as its glyph, as on a screen.
void TranscriptDisplay::transcript_text(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      pending_ += c;
    } else {
      pending_ += cp437_utf8(byte);
    }
  }
}

void TranscriptDisplay::transcript_line_end() { pending_ += '\n'; }

void TranscriptDisplay::transcript_bytes(std::string_view bytes) { pending_.append(bytes); }

// A reader that has gone away (EPIPE) or a failing file is not an error of
// the run: what cannot be written is dropped.
void TranscriptDisplay::send() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  pending_.clear();
}

}  // namespace mero::terminal

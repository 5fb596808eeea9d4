#include "os/modes.h"

namespace mero::os {

Modes raw_from(const Modes& found) {
  Modes raw = found;
  raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
  // No flow control, and CR and LF reach the program as typed. ISTRIP would
  // cut UTF-8 input to 7 bits. Output processing (OPOST) stays as found.
  raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool line_feed_returns(const Modes& modes) {
  return (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
}

bool enter_becomes_lf(const Modes& modes) {
  return (modes.c_iflag & ICRNL) != 0 && (modes.c_iflag & IGNCR) == 0;
}

}  // namespace mero::os

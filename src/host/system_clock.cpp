/*
 * Blocks the calling thread; a zero or negative duration returns at once.
 */
#include "host/system_clock.h"

#include <thread>

namespace mero::host {

void SystemClock::sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace mero::host

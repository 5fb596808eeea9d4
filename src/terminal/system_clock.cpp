/*
 * Sleeps by blocking the calling thread for at least the given duration.
 */
#include "terminal/system_clock.h"

#include <thread>

namespace mero::terminal {

void SystemClock::sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace mero::terminal

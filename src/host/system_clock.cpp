/*
 * Hands each sleep to the current Os, which tests may replace.
 */
#include "host/system_clock.h"

#include "os/os.h"

namespace mero::host {

void SystemClock::sleep_for(std::chrono::milliseconds duration) {
  os::system().sleep_for(duration);
}

}  // namespace mero::host

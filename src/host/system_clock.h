#pragma once
// SystemClock: the Clock of a run, which really sleeps.

#include "dialogue/clock.h"

namespace mero::host {

class SystemClock final : public Clock {
 public:
  // A signal that arrives meanwhile does not cut the sleep short.
  void sleep_for(std::chrono::milliseconds duration) override;
};

}  // namespace mero::host

#pragma once
// Clock: how the program lets time pass. The host sleeps; a test lets the
// time pass at once and notes how long it was.

#include <chrono>

namespace mero {

class Clock {
 public:
  virtual ~Clock() = default;

  // Returns once `duration` has passed.
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

}  // namespace mero

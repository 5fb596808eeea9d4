/*
 * Polls a condition every two milliseconds against a steady-clock deadline, so a change of the
 * wall clock doesn't move the limit.
 */
#include "support/wait_until.h"

#include <thread>

namespace mero {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

}  // namespace mero

#pragma once
// wait_until: looks at a condition every few milliseconds until it holds or
// a generous limit passes, for waits on another process or the terminal.

#include <chrono>
#include <functional>

namespace mero {

// A wait on another process that takes longer than this is a hang.
inline constexpr std::chrono::milliseconds kWaitLimit{10000};

// True as soon as `condition` holds; false once `limit` has passed without
// it (the condition is looked at once more at the limit).
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = kWaitLimit);

}  // namespace mero

#include "host/terminal_size.h"

#include <algorithm>
#include <csignal>

#include "os/os.h"

namespace mero::host {
namespace {

// Keeps the grid's memory sensible; a terminal larger still shows the
// console in its top left part.
constexpr TerminalSize kLargest{1024, 1024};

}  // namespace

std::optional<TerminalSize> terminal_size(int fd) {
  const auto size = os::system().window_size(fd);
  if (!size || size->columns == 0 || size->rows == 0) return std::nullopt;
  return TerminalSize{std::min(size->columns, kLargest.width),
                      std::min(size->rows, kLargest.height)};
}

bool reports_no_size(int fd) {
  const auto size = os::system().window_size(fd);
  return size && size->columns == 0 && size->rows == 0;
}

std::optional<TerminalSize> late_size(ResizeWatch& watch) {
  const ResizeWatch::Time deadline = watch.now() + kLateSizeWait;
  for (;;) {
    if (const auto size = watch.size()) return size;
    // A terminal that keeps announcing resizes cannot hold the start up.
    if (watch.now() >= deadline || !watch.wait_for_resize(deadline)) return std::nullopt;
  }
}

SignalResizeWatch::SignalResizeWatch(int fd)
    : fd_(fd), unblock_(!os::system().block_signal(SIGWINCH)) {}

SignalResizeWatch::~SignalResizeWatch() {
  if (!unblock_) return;
  os::system().unblock_signal(SIGWINCH);
}

ResizeWatch::Time SignalResizeWatch::now() { return os::system().now(); }

bool SignalResizeWatch::wait_for_resize(Time deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now());
  if (left.count() <= 0) return false;
  // Interrupted by a signal with a handler of its own (none is installed
  // yet): the size is read again all the same.
  return os::system().wait_for_signal(os::Wait::Size, SIGWINCH, left);
}

}  // namespace mero::host

#include "host/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "terminal/wait_report.h"

namespace mero::host {
namespace {

// Keeps the grid's memory sensible; a terminal larger still shows the
// console in its top left part.
constexpr TerminalSize kLargest{1024, 1024};

sigset_t only_sigwinch() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  return set;
}

}  // namespace

std::optional<TerminalSize> terminal_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{std::min<int>(size.ws_col, kLargest.width),
                      std::min<int>(size.ws_row, kLargest.height)};
}

bool reports_no_size(int fd) {
  winsize size{};
  return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col == 0 && size.ws_row == 0;
}

std::optional<TerminalSize> late_size(ResizeWatch& watch) {
  const ResizeWatch::Time deadline = watch.now() + kLateSizeWait;
  for (;;) {
    if (const auto size = watch.size()) return size;
    // A terminal that keeps announcing resizes cannot hold the start up.
    if (watch.now() >= deadline || !watch.wait_for_resize(deadline)) return std::nullopt;
  }
}

SignalResizeWatch::SignalResizeWatch(int fd) : fd_(fd) {
  const sigset_t winch = only_sigwinch();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &winch, &old);
  unblock_ = sigismember(&old, SIGWINCH) == 0;
}

SignalResizeWatch::~SignalResizeWatch() {
  if (!unblock_) return;
  const sigset_t winch = only_sigwinch();
  pthread_sigmask(SIG_UNBLOCK, &winch, nullptr);
}

bool SignalResizeWatch::wait_for_resize(Time deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now());
  if (left.count() <= 0) return false;
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
  timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
  const sigset_t winch = only_sigwinch();
  // EINTR: a signal with a handler of its own (none is installed yet); the
  // size is read again all the same.
  return terminal::reported_sigtimedwait(terminal::Wait::Size, &winch, &timeout) == SIGWINCH ||
         errno == EINTR;
}

}  // namespace mero::host

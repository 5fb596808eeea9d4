#include "host/fatal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace mero::host {
namespace {

// The cursor is saved around the scroll region reset, which homes it; the
// cursor style found at start goes back (its digit is put in by the
// handler), keypad transmit mode off, and the line end then puts the cursor
// at the start of the row below, where a shell prompt belongs.
constexpr char kReset[] =
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8"
    "\x1b[0 q"
    "\x1b[?1l\x1b>"
    "\r\n";
constexpr std::size_t kStyleDigit = std::string_view(kReset).find("[0 q") + 1;

// Read by the handler only; written before it can run (install) or while
// fatal signals are blocked (keep_modes).
volatile std::sig_atomic_t g_output_fd = -1;
volatile std::sig_atomic_t g_modes_fd = -1;
termios g_modes{};
volatile std::sig_atomic_t g_cursor_style = 0;

extern "C" void give_back_and_die(int signo) {
  if (g_modes_fd >= 0) tcsetattr(g_modes_fd, TCSANOW, &g_modes);
  if (g_output_fd >= 0) {
    char reset[sizeof kReset];
    for (std::size_t i = 0; i < sizeof kReset; ++i) reset[i] = kReset[i];
    reset[kStyleDigit] = static_cast<char>('0' + g_cursor_style);
    [[maybe_unused]] const ssize_t written = write(g_output_fd, reset, sizeof reset - 1);
  }
  // The default action, on this very signal: it is blocked while the
  // handler runs and delivered as the handler returns.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
  raise(signo);
}

std::system_error signal_error() {
  return std::system_error(errno, std::generic_category(), "cannot set a signal's handling");
}

sigset_t fatal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signo : FatalSignals::kSignals) sigaddset(&set, signo);
  return set;
}

}  // namespace

FatalSignals::FatalSignals(int terminal_output) {
  g_output_fd = terminal_output;
  struct sigaction action = {};
  action.sa_handler = give_back_and_die;
  action.sa_mask = fatal_set();
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (sigaction(kSignals[i], &action, &found_[i]) != 0) {
      const auto error = signal_error();
      for (std::size_t j = 0; j < i; ++j) sigaction(kSignals[j], &found_[j], nullptr);
      throw error;
    }
  }
  installed_ = true;
}

FatalSignals::~FatalSignals() { restore(); }

void FatalSignals::keep_modes(int fd, const termios& modes) {
  const sigset_t fatal = fatal_set();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &fatal, &old);
  g_modes = modes;
  g_modes_fd = fd;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void FatalSignals::keep_cursor_style(std::uint8_t style) {
  if (style <= 9) g_cursor_style = style;
}

void FatalSignals::restore() {
  if (!installed_) return;
  installed_ = false;
  // Actions that were in place a moment ago are always accepted back.
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &found_[i], nullptr);
  g_output_fd = -1;
  g_modes_fd = -1;
}

}  // namespace mero::host

#include "os/posix_fatal_catch.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <system_error>

#include "os/unfinished_save.h"

namespace mero::os {
namespace {

// What the handler sends to the terminal: the bytes that end the run from
// the last frame shown (see set_end_bytes). Two buffers, so that the one the
// handler may read is never the one being written.
constexpr std::size_t kEndRoom = 128;
char g_end_bytes[2][kEndRoom];
volatile std::sig_atomic_t g_end_length[2] = {0, 0};
volatile std::sig_atomic_t g_end_active = 0;

// Read by the handler only; written before it can run (install) or while
// fatal signals are blocked (keep_modes).
volatile std::sig_atomic_t g_output_fd = -1;
volatile std::sig_atomic_t g_modes_fd = -1;
termios g_modes{};

extern "C" void give_back_and_die(int signo) {
  // A save under way leaves no half-written new file behind.
  undo_unfinished_save();
  if (g_modes_fd >= 0) tcsetattr(g_modes_fd, TCSANOW, &g_modes);
  const int active = g_end_active;
  if (g_output_fd >= 0 && g_end_length[active] > 0) {
    [[maybe_unused]] const ssize_t written =
        write(g_output_fd, g_end_bytes[active], static_cast<std::size_t>(g_end_length[active]));
  }
  // The default action, on this very signal: it is blocked while the
  // handler runs and delivered as the handler returns.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  (void)sigaction(signo, &action, nullptr);
  (void)raise(signo);
}

std::system_error signal_error() {
  return std::system_error(errno, std::generic_category(), "cannot set a signal's handling");
}

}  // namespace

sigset_t PosixFatalCatch::fatal_set() const {
  sigset_t set;
  sigemptyset(&set);
  for (const int signo : signals_) sigaddset(&set, signo);
  return set;
}

PosixFatalCatch::PosixFatalCatch(const std::vector<int>& signals, int terminal_output)
    : signals_(signals) {
  g_output_fd = terminal_output;
  struct sigaction action = {};
  action.sa_handler = give_back_and_die;
  action.sa_mask = fatal_set();
  for (const int signo : signals_) {
    struct sigaction found = {};
    if (sigaction(signo, &action, &found) != 0) {
      const auto error = signal_error();
      for (const auto& [set, was] : found_) sigaction(set, &was, nullptr);
      // NOLINTNEXTLINE(cert-err09-cpp,cert-err61-cpp): taken before the restores change errno
      throw error;
    }
    found_.emplace_back(signo, found);
  }
  installed_ = true;
}

void PosixFatalCatch::keep_modes(int fd, const Modes& modes) {
  const sigset_t fatal = fatal_set();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &fatal, &old);
  g_modes = modes;
  g_modes_fd = fd;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void PosixFatalCatch::set_end_bytes(std::string_view bytes) {
  // Longer bytes never come; cut short they would be a broken sequence.
  if (bytes.size() > kEndRoom) return;
  const int next = 1 - g_end_active;
  std::memcpy(g_end_bytes[next], bytes.data(), bytes.size());
  g_end_length[next] = static_cast<std::sig_atomic_t>(bytes.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_end_active = next;
}

void PosixFatalCatch::restore() {
  if (!installed_) return;
  installed_ = false;
  // Actions that were in place a moment ago are always accepted back.
  for (const auto& [signo, found] : found_) sigaction(signo, &found, nullptr);
  g_output_fd = -1;
  g_modes_fd = -1;
}

}  // namespace mero::os

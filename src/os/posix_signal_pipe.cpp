#include "os/posix_signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "os/ending.h"

namespace mero::os {
namespace {

// The pipes the handler writes to; set before any handler is installed.
volatile std::sig_atomic_t g_wake_fd = -1;
volatile std::sig_atomic_t g_ending_write_fd = -1;
// Set while stop() stops the process: the SIGCONT that ends that stop is
// stop()'s own business, not news for the keyboard.
volatile std::sig_atomic_t g_stopping = 0;

// Set at install() from the plan, for the handler to read: the signals that
// end the run mark the ending pipe for good.
volatile std::sig_atomic_t g_ends_the_run[NSIG] = {};

extern "C" void record_signal(int signo) {
  if (signo == SIGCONT && g_stopping) return;
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signo);
  // A full pipe drops the byte: the same signal is already waiting in it.
  [[maybe_unused]] const ssize_t written = write(g_wake_fd, &byte, 1);
  if (signo > 0 && signo < NSIG && g_ends_the_run[signo]) {
    [[maybe_unused]] const ssize_t marked = write(g_ending_write_fd, &byte, 1);
    note_ending();
  }
  errno = saved_errno;
}

// Every signal number fits the byte that the handler writes.
static_assert(NSIG <= 256);

// sigaction fails only for a bad signal number or action: a fault of this
// program, not of its host.
void set_action(int signo, const struct sigaction& action) {
  if (sigaction(signo, &action, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot set a signal's handling");
  }
}

// The signals that end the run interrupt a blocking call (a write to an
// output that takes nothing, say), so that the run does not wait on.
void set_handler(int signo, void (*handler)(int), bool ends_the_run) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = ends_the_run ? 0 : SA_RESTART;
  set_action(signo, action);
}

void make_pipe(int& read_end, int& write_end) {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create the signal pipe");
  }
  read_end = fds[0];
  write_end = fds[1];
}

void close_if_open(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace

PosixSignalPipe::PosixSignalPipe(std::vector<SignalCatch> plan) : plan_(std::move(plan)) {
  make_pipe(read_fd_, write_fd_);
  try {
    make_pipe(ending_read_fd_, ending_write_fd_);
  } catch (...) {
    close(read_fd_);
    close(write_fd_);
    throw;
  }
}

PosixSignalPipe::~PosixSignalPipe() {
  try {
    restore();
  } catch (const std::system_error&) {
    // The handlers stay; they write into pipes that are closed now, which
    // costs them an EBADF and nothing else.
  }
  if (g_wake_fd == write_fd_) {
    g_wake_fd = -1;
    g_ending_write_fd = -1;
    watch_ending(-1);
  }
  close_if_open(read_fd_);
  close_if_open(write_fd_);
  close_if_open(ending_read_fd_);
  close_if_open(ending_write_fd_);
}

bool PosixSignalPipe::ending(int signo) const {
  for (const SignalCatch& row : plan_) {
    if (row.signo == signo) return row.how == Catch::RecordEnding;
  }
  return false;
}

void PosixSignalPipe::install() {
  if (installed_) return;
  g_wake_fd = write_fd_;
  g_ending_write_fd = ending_write_fd_;
  watch_ending(ending_read_fd_);
  found_.clear();
  // From the first handler set on, restore() puts back what was found.
  installed_ = true;
  for (const auto& [signo, how] : plan_) {
    if (signo <= 0 || signo >= NSIG) continue;
    g_ends_the_run[signo] = how == Catch::RecordEnding ? 1 : 0;
    struct sigaction found = {};
    if (sigaction(signo, nullptr, &found) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot read a signal's handling");
    }
    found_.emplace_back(signo, found);
    if (found.sa_handler == SIG_IGN) continue;
    set_handler(signo, how == Catch::Ignore ? SIG_IGN : record_signal,
                how == Catch::RecordEnding);
  }
}

void PosixSignalPipe::restore() {
  if (!installed_) return;
  installed_ = false;
  for (const auto& [signo, found] : found_) set_action(signo, found);
}

std::vector<int> PosixSignalPipe::take() {
  std::vector<int> signals;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t count = read(read_fd_, bytes, sizeof bytes);
    if (count > 0) {
      signals.insert(signals.end(), bytes, bytes + count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return signals;
    }
  }
}

void PosixSignalPipe::stop() {
  g_stopping = 1;
  const bool ends = ending(SIGTSTP);
  set_handler(SIGTSTP, SIG_DFL, ends);
  // Returns once continued, or at once where the kernel does not stop the
  // process (its process group is orphaned).
  (void)raise(SIGTSTP);
  // cppcheck-suppress unreachableCode ; raise(SIGTSTP) returns once the process is continued
  if (installed_) set_handler(SIGTSTP, record_signal, ends);
  g_stopping = 0;
}

}  // namespace mero::os

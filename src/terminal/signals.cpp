#include "terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace mero::terminal {
namespace {

// SIGPIPE comes last: it is ignored, not handled.
constexpr std::array<int, 8> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                         SIGWINCH, SIGTSTP, SIGCONT, SIGPIPE};
constexpr std::size_t kHandled = kSignals.size() - 1;

// The pipe the handler writes to; set before any handler is installed.
volatile std::sig_atomic_t g_wake_fd = -1;
// Set while stop() stops the process: the SIGCONT that ends that stop is
// stop()'s own business, not news for the keyboard.
volatile std::sig_atomic_t g_stopping = 0;

// Set when a terminating signal arrives, so that long work can notice it
// without a system call.
volatile std::sig_atomic_t g_ending = 0;

// The signals that end the run. They also interrupt a blocking call (a read
// of a pipe named as the source file, say), so that the run does not wait on.
bool ends_the_run(int signo) { return signo == SIGTERM || signo == SIGHUP || signo == SIGQUIT; }

extern "C" void record_signal(int signo) {
  if (signo == SIGCONT && g_stopping) return;
  if (ends_the_run(signo)) g_ending = 1;
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signo);
  // A full pipe drops the byte: the same signal is already waiting in it.
  [[maybe_unused]] const ssize_t written = write(g_wake_fd, &byte, 1);
  errno = saved_errno;
}

void set_handler(int signo, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = ends_the_run(signo) ? 0 : SA_RESTART;
  sigaction(signo, &action, nullptr);
}

}  // namespace

Signals::Signals() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
}

Signals::~Signals() {
  restore();
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

void Signals::install() {
  if (installed_ || write_fd_ < 0) return;
  g_wake_fd = write_fd_;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &found_[i]);
    if (found_[i].sa_handler == SIG_IGN) continue;
    set_handler(kSignals[i], i < kHandled ? record_signal : SIG_IGN);
  }
  installed_ = true;
}

void Signals::restore() {
  if (!installed_) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &found_[i], nullptr);
  installed_ = false;
}

bool Signals::ending() { return g_ending != 0; }

std::vector<int> Signals::take() {
  g_ending = 0;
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

void Signals::stop() {
  g_stopping = 1;
  set_handler(SIGTSTP, SIG_DFL);
  // Returns once continued, or at once where the kernel does not stop the
  // process (its process group is orphaned).
  raise(SIGTSTP);
  if (installed_) set_handler(SIGTSTP, record_signal);
  g_stopping = 0;
}

void drop_waiting_interrupts(Interrupts* interrupts) {
  if (!interrupts) return;
  pollfd waiting{interrupts->fd(), POLLIN, 0};
  if (poll(&waiting, 1, 0) > 0 && waiting.revents != 0) (void)interrupts->handle();
}

}  // namespace mero::terminal

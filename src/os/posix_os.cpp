/*
 * Carries out a run's requests for descriptors, the terminal, signals, memory and the locale as
 * thin calls on Linux, mostly leaving errno for the caller to read. The code uses no members: what
 * it changes belongs to the process or thread, such as the signal mask, the locale and the core
 * limit. A signal to be waited for is blocked first, then taken by the timed wait, then unblocked.
 * Lasting signal handling is handed to separate objects that the caller owns.
 */
#include "os/posix_os.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "os/posix_fatal_catch.h"
#include "os/posix_signal_pipe.h"

namespace mero::os {
namespace {

// The wait below copies event bits to and from poll untranslated, which holds only while these
// values agree.
static_assert(kReadable == POLLIN && kWritable == POLLOUT);

// Most waits watch one to three descriptors: no allocation for them.
constexpr std::size_t kFewWatches = 4;

sigset_t only(int signo) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  return set;
}

}  // namespace

Count PosixOs::read(Wait, int fd, void* into, std::size_t room) { return ::read(fd, into, room); }

Count PosixOs::write(Wait, int fd, const void* bytes, std::size_t size) {
  return ::write(fd, bytes, size);
}

int PosixOs::wait(Wait, Watch* watches, std::size_t count, int timeout_ms) {
  pollfd few[kFewWatches];
  std::vector<pollfd> many;
  pollfd* fds = few;
  if (count > kFewWatches) {
    many.resize(count);
    fds = many.data();
  }
  // Results go by position: fds[i] belongs to watches[i], so the order must stay the same in both
  // loops.
  for (std::size_t i = 0; i < count; ++i) fds[i] = {watches[i].fd, watches[i].events, 0};
  const int ready = ::poll(fds, static_cast<nfds_t>(count), timeout_ms);
  const int saved = errno;
  for (std::size_t i = 0; i < count; ++i) {
    // After a timeout or a failure every `ready` is zero, so no bits from an earlier wait are
    // taken for new ones.
    watches[i].ready = ready > 0 ? fds[i].revents : short{0};
  }
  errno = saved;
  return ready;
}

int PosixOs::open_for_reading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

int PosixOs::open_controlling_terminal() {
  return ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

void PosixOs::close(int fd) { (void)::close(fd); }

// F_GETFD only reads the descriptor's flags, so the probe changes nothing.
bool PosixOs::is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

int PosixOs::open_null(bool for_writing) {
  return ::open("/dev/null", for_writing ? O_WRONLY : O_RDONLY);
}

bool PosixOs::is_terminal(int fd) { return isatty(fd) == 1; }

bool PosixOs::get_modes(int fd, Modes& modes) { return tcgetattr(fd, &modes) == 0; }

bool PosixOs::set_modes(int fd, const Modes& modes) {
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &modes);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool PosixOs::flush_input(int fd) { return tcflush(fd, TCIFLUSH) == 0; }

std::size_t PosixOs::waiting_input(int fd) {
  int waiting = 0;
  if (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return 0;
  return static_cast<std::size_t>(waiting);
}

std::optional<WindowSize> PosixOs::window_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

std::optional<std::uint64_t> PosixOs::character_device(int fd) {
  struct stat file {};
  if (fd < 0 || fstat(fd, &file) != 0 || !S_ISCHR(file.st_mode)) return std::nullopt;
  // st_rdev is the device the node stands for; st_dev would be the file system that holds the
  // node.
  return static_cast<std::uint64_t>(file.st_rdev);
}

void PosixOs::make_undumpable() {
  // Not dumpable: no core file, and /proc/PID/mem and ptrace are closed to
  // everyone but root.
  (void)prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // The hard limit is zero too, so an unprivileged process cannot raise it again.
  const rlimit no_core{0, 0};
  (void)setrlimit(RLIMIT_CORE, &no_core);
}

// A refusal, as from the limit on locked memory, is ignored: the bytes stay usable but may be
// swapped out.
void PosixOs::lock_memory(void* bytes, std::size_t size) noexcept { (void)mlock(bytes, size); }

void PosixOs::sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void PosixOs::ignore_signal(int signo) { (void)::signal(signo, SIG_IGN); }

const char* PosixOs::environment(const char* name) { return std::getenv(name); }

std::string PosixOs::locale_codeset() {
  const bool named = std::setlocale(LC_CTYPE, "") != nullptr;
  // Copied before the next setlocale, which may overwrite the text that nl_langinfo points to.
  std::string codeset = named ? nl_langinfo(CODESET) : "";
  (void)std::setlocale(LC_CTYPE, "C");
  return codeset;
}

bool PosixOs::block_signal(int signo) {
  const sigset_t set = only(signo);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &set, &old);
  // Tells whether the signal was blocked before this call, so that the caller can leave such a
  // block in place.
  return sigismember(&old, signo) == 1;
}

void PosixOs::unblock_signal(int signo) {
  const sigset_t set = only(signo);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The signal must already be blocked, or its normal action may take it before sigtimedwait does. A
// timeout gives false.
bool PosixOs::wait_for_signal(Wait, int signo, std::chrono::nanoseconds timeout) {
  timespec limit{};
  // 1,500,000,000 ns becomes 1 s and 500,000,000 ns; tv_nsec must stay below one second.
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000'000);
  limit.tv_nsec = static_cast<long>(timeout.count() % 1'000'000'000);
  const sigset_t set = only(signo);
  // EINTR: a signal with a handler of its own; the caller looks again all the same.
  return sigtimedwait(&set, nullptr, &limit) == signo || errno == EINTR;
}

std::unique_ptr<SignalPipe> PosixOs::signal_pipe(std::vector<SignalCatch> plan) {
  return std::make_unique<PosixSignalPipe>(std::move(plan));
}

std::unique_ptr<FatalCatch> PosixOs::catch_fatal(const std::vector<int>& signals,
                                                 int terminal_output) {
  return std::make_unique<PosixFatalCatch>(signals, terminal_output);
}

}  // namespace mero::os

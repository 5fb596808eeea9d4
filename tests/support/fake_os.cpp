/*
 * Simulates descriptors, signals and time, so that a run needs no real terminal and no real delay.
 * Test calls fill a script for each descriptor; settle() moves the bytes due by now_ into
 * `arrived`, where read() and wait() find them. Waits, and writes that find no room, pass through
 * begin_wait(), which logs them and delivers the signal scripted for that moment. The clock stands
 * still during computation and jumps when a wait, a blocked write or a sleep ends. A caught signal
 * becomes a byte on kSignalFd, which needs a Pipe that has been installed.
 */
#include "support/fake_os.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "os/ending.h"

namespace mero {
namespace {

constexpr int kSignalFd = 90;
constexpr int kEndingFd = 91;
// Counted over the whole life of the fake, so waits that do let time pass use it up too: the
// 1001st throws.
constexpr std::size_t kMostWaits = 1000;

}  // namespace

// The signal pipe on the fake: the signals delivered wait on kSignalFd.
class FakeOs::Pipe final : public os::SignalPipe {
 public:
  Pipe(FakeOs& fake, std::vector<os::SignalCatch> plan) : fake_(fake), plan_(std::move(plan)) {}
  ~Pipe() override {
    // The check keeps an older pipe that goes away from uninstalling a newer one that has taken
    // its place.
    if (fake_.pipe_ == this) fake_.pipe_ = nullptr;
    os::watch_ending(-1);
  }
  void install() override {
    fake_.pipe_ = this;
    os::watch_ending(kEndingFd);
  }
  void restore() override {
    if (fake_.pipe_ == this) fake_.pipe_ = nullptr;
  }
  int fd() const override { return kSignalFd; }
  std::vector<int> take() override {
    std::string& bytes = fake_.fds_[kSignalFd].arrived;
    std::vector<int> signals(bytes.begin(), bytes.end());
    bytes.clear();
    return signals;
  }
  int ending_fd() const override { return kEndingFd; }
  // The process stops: the terminal as the run left it is what the shell gets.
  void stop() override { fake_.stopped_modes_.push_back(fake_.fds_[0].modes); }

  // The first row for `signo` wins; no row means the signal keeps its default action, which
  // deliver() treats as death.
  std::optional<os::Catch> how(int signo) const {
    for (const auto& row : plan_) {
      if (row.signo == signo) return row.how;
    }
    return std::nullopt;
  }

 private:
  FakeOs& fake_;
  std::vector<os::SignalCatch> plan_;
};

class FakeOs::Fatal final : public os::FatalCatch {
 public:
  explicit Fatal(FakeOs& fake) : fake_(fake) {}
  void keep_modes(int, const os::Modes&) override {}
  void set_end_bytes(std::string_view bytes) override { fake_.fatal_end_bytes_ = bytes; }
  void restore() override {}

 private:
  FakeOs& fake_;
};

FakeOs::FakeOs() : start_(os::Time{} + std::chrono::hours(1)), now_(start_) {
  fds_[kSignalFd];
  fds_[kEndingFd];
}

void FakeOs::make_terminal(int fd, os::WindowSize size, std::uint64_t device) {
  Descriptor& d = fds_[fd];
  d.terminal = true;
  d.size = size;
  d.device = device;
  d.modes.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  d.modes.c_iflag = ICRNL | IXON;
  d.modes.c_oflag = OPOST | ONLCR;
}

void FakeOs::arrive(int fd, Ms after, std::string bytes) {
  // Must be called in order of time for one descriptor, since settle() looks at the front alone:
  // bytes for 50 ms scripted after bytes for 100 ms come at 100 ms.
  fds_[fd].to_come.push_back({start_ + after, std::move(bytes)});
}

void FakeOs::script_write(int fd, int error, std::size_t takes) {
  fds_[fd].writes.push_back({error, takes});
}

void FakeOs::resize_at_signal_wait(std::size_t wait, Ms after, int fd, os::WindowSize size) {
  resizes_at_[wait] = {after, fd, size};
}

void FakeOs::script_read(int fd, int error, Ms at) {
  fds_[fd].read_errors.emplace_back(start_ + at, error);
}

void FakeOs::signal_at_wait(std::size_t wait, int signo) { signals_at_[wait] = signo; }

void FakeOs::set_environment(std::string name, std::string value) {
  environment_[std::move(name)] = std::move(value);
}

std::size_t FakeOs::unread(int fd) {
  const Descriptor& d = fds_[fd];
  std::size_t count = d.arrived.size();
  for (const Arrival& arrival : d.to_come) count += arrival.bytes.size();
  return count;
}

void FakeOs::settle() {
  for (auto& [fd, d] : fds_) {
    while (!d.to_come.empty() && d.to_come.front().at <= now_) {
      d.arrived += d.to_come.front().bytes;
      d.to_come.pop_front();
    }
  }
}

bool FakeOs::ended(int fd, const Descriptor& d) const {
  if (!d.arrived.empty() || !d.to_come.empty()) return false;
  if (d.ends_at) return *d.ends_at <= now_;
  // The two signal descriptors are no terminals, yet must not count as ended: a wait that watches
  // them would find them readable at once.
  return !d.terminal && fd != kSignalFd && fd != kEndingFd;
}

bool FakeOs::deliver(int signo) {
  const auto how = pipe_ ? pipe_->how(signo) : std::nullopt;
  if (!how) {
    // Set before the throw, so a test that catches the exception can still ask died_by().
    died_by_ = signo;
    throw std::runtime_error("the process died by signal " + std::to_string(signo));
  }
  if (*how == os::Catch::Ignore) return false;
  fds_[kSignalFd].arrived += static_cast<char>(signo);
  // A recorded signal does not interrupt the call, but its byte makes kSignalFd readable, so a
  // wait that watches it still returns.
  if (*how == os::Catch::Record) return false;
  // Assigned, not appended: several ending signals leave one byte here, while kSignalFd gets one
  // for each.
  fds_[kEndingFd].arrived = "x";
  os::note_ending();
  return true;
}

os::Count FakeOs::read(os::Wait, int fd, void* into, std::size_t room) {
  settle();
  Descriptor& d = fds_[fd];
  // Comes before the look at `arrived`, so a refused read loses no bytes; the next read can take
  // them.
  if (!d.read_errors.empty() && d.read_errors.front().first <= now_) {
    errno = d.read_errors.front().second;
    d.read_errors.pop_front();
    return -1;
  }
  if (d.arrived.empty()) {
    if (d.to_come.empty() && (!d.ends_at || *d.ends_at <= now_)) return 0;  // the end
    // More is due later, and a read does not move the clock: with bytes due at 50 ms, a read at 20
    // ms fails instead of blocking.
    errno = EAGAIN;
    return -1;
  }
  const std::size_t count = std::min(room, d.arrived.size());
  std::memcpy(into, d.arrived.data(), count);
  d.arrived.erase(0, count);
  d.taken += count;
  return static_cast<os::Count>(count);
}

os::Count FakeOs::write(os::Wait why, int fd, const void* bytes, std::size_t size) {
  Descriptor& d = fds_[fd];
  if (!has_room(d)) {
    // The blocked write is logged as a wait without a limit. With no room from 10 to 50 ms, a
    // write at 20 ms goes through at 50 ms; an interrupted one takes no bytes and leaves the
    // scripted write step for the next try.
    if (begin_wait(why, -1)) {
      errno = EINTR;
      return -1;
    }
    now_ = *d.room_at;
  }
  std::size_t takes = size;
  if (!d.writes.empty()) {
    const WriteStep step = d.writes.front();
    d.writes.pop_front();
    if (step.error != 0) {
      errno = step.error;
      return -1;
    }
    takes = std::min(size, step.takes);
  }
  d.written.append(static_cast<const char*>(bytes), takes);
  return static_cast<os::Count>(takes);
}

bool FakeOs::begin_wait(os::Wait why, int timeout_ms) {
  waits_.push_back({why, timeout_ms});
  // A loop that waits without letting time pass would spin for ever.
  if (waits_.size() > kMostWaits) throw std::logic_error("waits that let no time pass");
  for (auto after = signals_after_reading_.begin(); after != signals_after_reading_.end(); ++after) {
    if (fds_[after->fd].taken >= after->bytes) {
      // Copied out first, because erase() invalidates `after`. The entry goes before delivery, so
      // the signal comes once even if deliver() throws.
      const int signo = after->signo;
      signals_after_reading_.erase(after);
      return deliver(signo);
    }
  }
  // This wait is already in waits_, so the first one looks up number 1.
  const auto signal = signals_at_.find(waits_.size());
  return signal != signals_at_.end() && deliver(signal->second);
}

int FakeOs::wait(os::Wait why, os::Watch* watches, std::size_t count, int timeout_ms) {
  const bool interrupted = begin_wait(why, timeout_ms);
  const os::Time deadline = now_ + Ms(std::max(timeout_ms, 0));
  for (;;) {
    settle();
    int ready = 0;
    std::optional<os::Time> next;
    for (std::size_t i = 0; i < count; ++i) {
      os::Watch& watch = watches[i];
      watch.ready = 0;
      if (watch.fd < 0) continue;
      Descriptor& d = fds_[watch.fd];
      // The end of input counts as readable, as with poll(): the read that follows returns 0 at
      // once.
      const bool readable = !d.arrived.empty() || ended(watch.fd, d);
      if ((watch.events & os::kReadable) && readable) watch.ready |= os::kReadable;
      if ((watch.events & os::kWritable) && has_room(d)) watch.ready |= os::kWritable;
      if (watch.ready != 0) ++ready;
      std::optional<os::Time> coming;
      if ((watch.events & os::kWritable) && !has_room(d)) {
        coming = d.room_at;
      } else if (!d.to_come.empty()) {
        coming = d.to_come.front().at;
      } else if (d.ends_at && *d.ends_at > now_) {
        coming = d.ends_at;
      }
      if (coming && (!next || *coming < *next)) next = coming;
    }
    // Readiness goes before the interruption: an ending signal whose descriptor is watched is
    // reported as ready input, not as EINTR.
    if (ready > 0) return ready;
    if (interrupted) {
      errno = EINTR;
      return -1;
    }
    // An event exactly at the deadline still counts. With a limit of 100 ms, bytes due in 100 ms
    // are found on the next round, while bytes due in 150 ms give a timeout with the clock 100 ms
    // on.
    if (!next || (timeout_ms >= 0 && *next > deadline)) {
      if (timeout_ms < 0) throw std::logic_error("a wait that nothing in the script ends");
      now_ = deadline;
      return 0;
    }
    // `next` is later than now_, as whatever was due has been settled, so each round moves the
    // clock forward.
    now_ = *next;
  }
}

int FakeOs::open_for_reading(const char*) {
  errno = ENOENT;
  return -1;
}

int FakeOs::open_controlling_terminal() {
  errno = ENXIO;
  return -1;
}

void FakeOs::close(int fd) { fds_[fd].closed = true; }

bool FakeOs::is_closed(int fd) {
  const auto found = fds_.find(fd);
  // A descriptor nothing has touched counts as closed; find() keeps the question itself from
  // creating an entry that would look open.
  return found == fds_.end() || found->second.closed;
}

int FakeOs::open_null(bool) {
  errno = ENOENT;
  return -1;
}

bool FakeOs::is_terminal(int fd) { return fds_[fd].terminal; }

bool FakeOs::get_modes(int fd, os::Modes& modes) {
  if (!fds_[fd].terminal) {
    errno = ENOTTY;
    return false;
  }
  modes = fds_[fd].modes;
  return true;
}

bool FakeOs::set_modes(int fd, const os::Modes& modes) {
  if (!fds_[fd].terminal) {
    errno = ENOTTY;
    return false;
  }
  fds_[fd].modes = modes;
  return true;
}

bool FakeOs::flush_input(int fd) {
  // Bytes due by now must be in `arrived` to be dropped; those due later still come.
  settle();
  fds_[fd].arrived.clear();
  return fds_[fd].terminal;
}

std::size_t FakeOs::waiting_input(int fd) {
  settle();
  return fds_[fd].arrived.size();
}

std::optional<os::WindowSize> FakeOs::window_size(int fd) {
  if (!fds_[fd].terminal) return std::nullopt;
  return fds_[fd].size;
}

std::optional<std::uint64_t> FakeOs::character_device(int fd) {
  if (fd < 0 || !fds_[fd].terminal) return std::nullopt;
  return fds_[fd].device;
}

const char* FakeOs::environment(const char* name) {
  const auto found = environment_.find(name);
  // The pointer leads into the stored string, so setting the same variable again may invalidate
  // it.
  return found == environment_.end() ? nullptr : found->second.c_str();
}

bool FakeOs::wait_for_signal(os::Wait why, int, std::chrono::nanoseconds timeout) {
  const Ms limit = std::chrono::ceil<Ms>(timeout);
  if (begin_wait(why, static_cast<int>(limit.count()))) return true;
  // A wait that a scripted signal has interrupted returns above and does not use up a number here.
  // A resize due after the limit is passed over, as the count has moved on.
  const auto resize = resizes_at_.find(++signal_waits_);
  if (resize == resizes_at_.end() || resize->second.after > limit) {
    now_ += limit;
    return false;
  }
  now_ += resize->second.after;
  fds_[resize->second.fd].size = resize->second.size;
  return true;
}

std::unique_ptr<os::SignalPipe> FakeOs::signal_pipe(std::vector<os::SignalCatch> plan) {
  // The pipe catches nothing until install(), and it refers to this fake, which must outlive it.
  return std::make_unique<Pipe>(*this, std::move(plan));
}

std::unique_ptr<os::FatalCatch> FakeOs::catch_fatal(const std::vector<int>&, int) {
  return std::make_unique<Fatal>(*this);
}

}  // namespace mero

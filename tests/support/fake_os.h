#pragma once
// FakeOs: an Os that runs on a script and a virtual clock. Bytes arrive on a
// descriptor at chosen times, a signal comes at the Nth wait, a write is
// refused or taken short; every wait, write and change of modes is kept for
// the test to read. A wait that could only end by a real event fails the test.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/os.h"

namespace mero {

class FakeOs final : public os::Os {
 public:
  using Ms = std::chrono::milliseconds;

  FakeOs();

  // Descriptors. A terminal has modes, a size and a device number: those of
  // one device are the same terminal.
  void make_terminal(int fd, os::WindowSize size = {80, 25}, std::uint64_t device = 0x8801);
  // The terminal on `fd` has this size from now on.
  void resize(int fd, os::WindowSize size) { fds_[fd].size = size; }
  // `bytes` arrive on `fd` `after` the start.
  void arrive(int fd, Ms after, std::string bytes);
  // The input of `fd` ends `at` the start, once what arrives before is read:
  // a terminal hangs up then; a pipe's writer, open until then, closes.
  // Without it a pipe ends once its last bytes are read, a terminal never.
  void end_input(int fd, Ms at) { fds_[fd].ends_at = start_ + at; }
  // The output `fd` has no room from `from` the start until `until` (a pipe
  // nobody reads, a terminal whose output is suspended): a write meanwhile
  // blocks until then, and counts as a wait, which a signal that ends the
  // run interrupts (EINTR).
  void no_room(int fd, Ms from, Ms until) {
    fds_[fd].no_room_from = start_ + from;
    fds_[fd].room_at = start_ + until;
  }
  // The next write to `fd` is refused with `error`, or (error 0) takes at
  // most `takes` bytes.
  void script_write(int fd, int error, std::size_t takes = 0);
  // Wait number `wait` (from 1) for a signal ends `after` it begins with a
  // SIGWINCH, the terminal on `fd` having the size `size` from then on.
  void resize_at_signal_wait(std::size_t wait, Ms after, int fd, os::WindowSize size);
  // The first read of `fd` made `at` the start or later is refused with
  // `error`; refusals come one a read, in the order scripted.
  void script_read(int fd, int error, Ms at = Ms(0));
  // Signal `signo` arrives as wait number `wait` (from 1) begins.
  void signal_at_wait(std::size_t wait, int signo);
  // Signal `signo` arrives as the first wait begins that comes once `bytes`
  // bytes of `fd` have been read: at the question those bytes answer.
  void signal_after_reading(int fd, std::size_t bytes, int signo) {
    signals_after_reading_.push_back({fd, bytes, signo});
  }
  void set_environment(std::string name, std::string value);
  // The codeset the environment's locale names ("UTF-8" unless set).
  void set_locale_codeset(std::string codeset) { codeset_ = std::move(codeset); }

  struct WaitSeen {
    os::Wait why;
    int timeout_ms;
  };
  const std::vector<WaitSeen>& waits() const { return waits_; }
  const std::string& written(int fd) { return fds_[fd].written; }
  // The bytes of `fd` that nobody has read, come already or still to come.
  std::size_t unread(int fd);
  os::Modes modes(int fd) { return fds_[fd].modes; }
  Ms elapsed() const { return std::chrono::duration_cast<Ms>(now_ - start_); }
  // A signal whose default action would have ended the process (it had no
  // handler): the terminal was left as it was. 0 when none came.
  int died_by() const { return died_by_; }
  // The modes of the terminal on descriptor 0 while the process was
  // stopped by the signal pipe's stop(), one entry a stop.
  const std::vector<os::Modes>& modes_while_stopped() const { return stopped_modes_; }
  // What the fatal catch would send the terminal at an abort or a fault now.
  const std::string& fatal_end_bytes() const { return fatal_end_bytes_; }

  os::Count read(os::Wait why, int fd, void* into, std::size_t room) override;
  os::Count write(os::Wait why, int fd, const void* bytes, std::size_t size) override;
  int wait(os::Wait why, os::Watch* watches, std::size_t count, int timeout_ms) override;
  int open_for_reading(const char* path) override;
  int open_controlling_terminal() override;
  void close(int fd) override;
  bool is_closed(int fd) override;
  int open_null(bool for_writing) override;
  bool is_terminal(int fd) override;
  bool get_modes(int fd, os::Modes& modes) override;
  bool set_modes(int fd, const os::Modes& modes) override;
  bool flush_input(int fd) override;
  std::size_t waiting_input(int fd) override;
  std::optional<os::WindowSize> window_size(int fd) override;
  std::optional<std::uint64_t> character_device(int fd) override;
  os::Time now() override { return now_; }
  void sleep_for(std::chrono::milliseconds duration) override { now_ += duration; }
  void ignore_signal(int) override {}
  void make_undumpable() override {}
  void lock_memory(void*, std::size_t) noexcept override {}
  const char* environment(const char* name) override;
  std::string locale_codeset() override { return codeset_; }
  bool block_signal(int) override { return false; }
  void unblock_signal(int) override {}
  bool wait_for_signal(os::Wait why, int signo, std::chrono::nanoseconds timeout) override;
  std::unique_ptr<os::SignalPipe> signal_pipe(std::vector<os::SignalCatch> plan) override;
  std::unique_ptr<os::FatalCatch> catch_fatal(const std::vector<int>& signals,
                                              int terminal_output) override;

 private:
  class Pipe;
  class Fatal;
  struct Arrival {
    os::Time at;
    std::string bytes;
  };
  struct WriteStep {
    int error;
    std::size_t takes;
  };
  struct Descriptor {
    bool terminal = false;
    bool closed = false;  // its text stays for the test to read
    os::Modes modes{};
    os::WindowSize size{};
    std::uint64_t device = 0;
    std::deque<Arrival> to_come;
    std::optional<os::Time> ends_at;
    std::optional<os::Time> no_room_from;
    std::optional<os::Time> room_at;
    std::string arrived;
    std::size_t taken = 0;  // bytes read so far
    std::string written;
    std::deque<WriteStep> writes;
    std::deque<std::pair<os::Time, int>> read_errors;
  };

  // Moves what has arrived by now into the descriptors' input.
  void settle();
  // Whether nothing more will ever be read from `fd` (after settle()).
  bool ended(int fd, const Descriptor& d) const;
  bool has_room(const Descriptor& d) const {
    return !d.room_at || now_ < *d.no_room_from || *d.room_at <= now_;
  }
  // Counts a wait; the signal scripted for it, if any, comes. True when it
  // interrupts the call.
  bool begin_wait(os::Wait why, int timeout_ms);
  // Delivers `signo` as the kernel would to the handlers in place; true when
  // a blocking call is interrupted by it.
  bool deliver(int signo);

  os::Time start_;
  os::Time now_;
  std::map<int, Descriptor> fds_;
  std::map<std::size_t, int> signals_at_;
  struct SignalAfterReading {
    int fd;
    std::size_t bytes;
    int signo;
  };
  std::vector<SignalAfterReading> signals_after_reading_;
  struct Resize {
    Ms after;
    int fd;
    os::WindowSize size;
  };
  std::map<std::size_t, Resize> resizes_at_;
  std::size_t signal_waits_ = 0;
  std::map<std::string, std::string> environment_;
  std::string codeset_ = "UTF-8";
  std::vector<WaitSeen> waits_;
  Pipe* pipe_ = nullptr;  // the installed signal pipe, if any
  int died_by_ = 0;
  std::string fatal_end_bytes_;
  std::vector<os::Modes> stopped_modes_;
};

}  // namespace mero

#pragma once
// WaitReport: an Os that tells the end-to-end tests when the run has nothing
// left to do but wait. Its /proc files are closed even to its own user (it
// is not dumpable), so it says so itself, when asked to.
//
// On only when the environment at start holds MERO_WAIT_REPORT=N, where N (3
// or more) is a socket descriptor that the starting process passed on;
// anything else leaves it off. Each wait with no time limit sends one byte as
// it begins (its Wait letter) and one as it ends ('.'), and so does each
// read or write that says what it waits for, and each wait for a signal.
// Nothing else is ever sent: no key, no text, no name. A send never blocks
// and never raises SIGPIPE, and one that fails turns the report off for the
// rest of the run. The descriptor is one the caller already holds, so the
// report gives it nothing it could not see itself; every call is passed on
// to the Os underneath unchanged, result and errno kept.

#include <utility>

#include "os/os.h"

namespace mero::os {

// The report's socket as the environment's `value` names it, with its
// close-on-exec flag set; -1 when `value` names none.
int wait_report_socket(const char* value);

class WaitReport final : public Os {
 public:
  WaitReport(Os& inner, int socket) : inner_(inner), socket_(socket) {}

  Count read(Wait why, int fd, void* into, std::size_t room) override;
  Count write(Wait why, int fd, const void* bytes, std::size_t size) override;
  int wait(Wait why, Watch* watches, std::size_t count, int timeout_ms) override;
  bool wait_for_signal(Wait why, int signo, std::chrono::nanoseconds timeout) override;

  int open_for_reading(const char* path) override { return inner_.open_for_reading(path); }
  int open_controlling_terminal() override { return inner_.open_controlling_terminal(); }
  void close(int fd) override { inner_.close(fd); }
  bool is_closed(int fd) override { return inner_.is_closed(fd); }
  int open_null(bool for_writing) override { return inner_.open_null(for_writing); }
  bool is_terminal(int fd) override { return inner_.is_terminal(fd); }
  bool get_modes(int fd, Modes& modes) override { return inner_.get_modes(fd, modes); }
  bool set_modes(int fd, const Modes& modes) override { return inner_.set_modes(fd, modes); }
  bool flush_input(int fd) override { return inner_.flush_input(fd); }
  std::size_t waiting_input(int fd) override { return inner_.waiting_input(fd); }
  std::optional<WindowSize> window_size(int fd) override { return inner_.window_size(fd); }
  std::optional<std::uint64_t> character_device(int fd) override {
    return inner_.character_device(fd);
  }
  Time now() override { return inner_.now(); }
  void sleep_for(std::chrono::milliseconds duration) override { inner_.sleep_for(duration); }
  void ignore_signal(int signo) override { inner_.ignore_signal(signo); }
  void make_undumpable() override { inner_.make_undumpable(); }
  void lock_memory(void* bytes, std::size_t size) noexcept override {
    inner_.lock_memory(bytes, size);
  }
  const char* environment(const char* name) override { return inner_.environment(name); }
  std::string locale_codeset() override { return inner_.locale_codeset(); }
  bool block_signal(int signo) override { return inner_.block_signal(signo); }
  void unblock_signal(int signo) override { inner_.unblock_signal(signo); }
  std::unique_ptr<SignalPipe> signal_pipe(std::vector<SignalCatch> plan) override {
    return inner_.signal_pipe(std::move(plan));
  }
  std::unique_ptr<FatalCatch> catch_fatal(const std::vector<int>& signals,
                                          int terminal_output) override {
    return inner_.catch_fatal(signals, terminal_output);
  }

 private:
  void send(char byte);

  Os& inner_;
  int socket_;
};

}  // namespace mero::os

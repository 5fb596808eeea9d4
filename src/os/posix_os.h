/*
 * Declares the bottom layer for system calls: system() hands out one shared instance unless
 * another Os is set, and WaitReport wraps that same instance and forwards to it. The class
 * declares no data members; the signal pipe and the fatal catch come back as objects that the
 * caller owns.
 */
#pragma once
// PosixOs: the Os of a real run, each call one system call (or the few that
// make it), with the system's result and errno.

#include "os/os.h"

namespace mero::os {

class PosixOs final : public Os {
 public:
  Count read(Wait why, int fd, void* into, std::size_t room) override;
  Count write(Wait why, int fd, const void* bytes, std::size_t size) override;
  // A negative timeout_ms sets no time limit, while 0 only looks at what is ready now, as
  // drop_waiting_interrupts() does.
  int wait(Wait why, Watch* watches, std::size_t count, int timeout_ms) override;
  int open_for_reading(const char* path) override;
  int open_controlling_terminal() override;
  void close(int fd) override;
  bool is_closed(int fd) override;
  int open_null(bool for_writing) override;

  bool is_terminal(int fd) override;
  bool get_modes(int fd, Modes& modes) override;
  bool set_modes(int fd, const Modes& modes) override;
  bool flush_input(int fd) override;
  std::size_t waiting_input(int fd) override;
  std::optional<WindowSize> window_size(int fd) override;
  std::optional<std::uint64_t> character_device(int fd) override;

  // Setting the wall clock does not move the steady clock, so differences between two results can
  // be held against a time limit.
  Time now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds duration) override;
  void ignore_signal(int signo) override;
  void make_undumpable() override;
  void lock_memory(void* bytes, std::size_t size) noexcept override;
  const char* environment(const char* name) override;
  std::string locale_codeset() override;
  bool block_signal(int signo) override;
  void unblock_signal(int signo) override;
  bool wait_for_signal(Wait why, int signo, std::chrono::nanoseconds timeout) override;
  std::unique_ptr<SignalPipe> signal_pipe(std::vector<SignalCatch> plan) override;
  std::unique_ptr<FatalCatch> catch_fatal(const std::vector<int>& signals,
                                          int terminal_output) override;
};

}  // namespace mero::os

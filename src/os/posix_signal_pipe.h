#pragma once
// PosixSignalPipe and PosixFatalCatch: the signal catches of a real run.
// Their handlers are the only code that runs inside a signal handler, and
// make only async-signal-safe calls.

#include <signal.h>

#include <csignal>
#include <utility>
#include <vector>

#include "os/signal_catch.h"

namespace mero::os {

class PosixSignalPipe final : public SignalPipe {
 public:
  // Makes the pipes; throws std::system_error when they cannot be made.
  explicit PosixSignalPipe(std::vector<SignalCatch> plan);
  ~PosixSignalPipe() override;
  PosixSignalPipe(const PosixSignalPipe&) = delete;
  PosixSignalPipe& operator=(const PosixSignalPipe&) = delete;

  void install() override;
  void restore() override;
  int fd() const override { return read_fd_; }
  std::vector<int> take() override;
  int ending_fd() const override { return ending_read_fd_; }
  void stop() override;

 private:
  bool ending(int signo) const;

  std::vector<SignalCatch> plan_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  int ending_read_fd_ = -1;
  int ending_write_fd_ = -1;
  bool installed_ = false;
  std::vector<std::pair<int, struct sigaction>> found_;
};

class PosixFatalCatch final : public FatalCatch {
 public:
  // Installs the handlers of `signals`, saving the ones found; throws
  // std::system_error when one cannot be set. `terminal_output`: where the
  // end bytes go, -1 for nowhere; `first`: what the handler does first.
  PosixFatalCatch(const std::vector<int>& signals, int terminal_output, LastWords first);
  ~PosixFatalCatch() override { restore(); }
  PosixFatalCatch(const PosixFatalCatch&) = delete;
  PosixFatalCatch& operator=(const PosixFatalCatch&) = delete;

  void keep_modes(int fd, const Modes& modes) override;
  void set_end_bytes(std::string_view bytes) override;
  void restore() override;

 private:
  sigset_t fatal_set() const;

  std::vector<int> signals_;
  bool installed_ = false;
  std::vector<std::pair<int, struct sigaction>> found_;
};

}  // namespace mero::os

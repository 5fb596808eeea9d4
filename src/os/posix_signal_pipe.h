#pragma once
// PosixSignalPipe: the signal pipe of a real run. Its handler only writes
// the signal's number into the pipe, and for a signal that ends the run into
// the ending pipe too, noting the ending (async-signal-safe calls alone).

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

}  // namespace mero::os

#pragma once
// PosixFatalCatch: the fatal catch of a real run. Its handler does the run's
// last words first (an unfinished save taken away), gives the terminal back
// and dies by the same signal, with async-signal-safe calls alone.

#include <signal.h>

#include <csignal>
#include <utility>
#include <vector>

#include "os/signal_catch.h"

namespace mero::os {

class PosixFatalCatch final : public FatalCatch {
 public:
  // Installs the handlers of `signals`, saving the ones found; throws
  // std::system_error when one cannot be set. `terminal_output`: where the
  // end bytes go, -1 for nowhere.
  PosixFatalCatch(const std::vector<int>& signals, int terminal_output);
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

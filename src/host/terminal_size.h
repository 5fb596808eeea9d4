#pragma once
// The size of the terminal a run starts on, including one that reports 0x0
// at start, as a terminal emulator's pseudo-terminal may until its window
// is mapped: it sets the size a moment later and says so with SIGWINCH.

#include <chrono>
#include <optional>

namespace mero::host {

struct TerminalSize {
  int width;
  int height;
};

// The size the terminal on `fd` reports (capped to what the grid holds), or
// nothing when `fd` is no terminal or gives no size.
std::optional<TerminalSize> terminal_size(int fd);

// Whether `fd` is a terminal that reports the size 0x0.
bool reports_no_size(int fd);

// How long the start waits for a terminal of 0x0 to be given its size.
inline constexpr std::chrono::milliseconds kLateSizeWait{500};

// What late_size() waits with: the terminal, its resizes and the time.
class ResizeWatch {
 public:
  using Time = std::chrono::steady_clock::time_point;
  virtual ~ResizeWatch() = default;

  virtual Time now() = 0;
  // The terminal's size now; nothing while it gives none.
  virtual std::optional<TerminalSize> size() = 0;
  // Returns true once the terminal may have been resized (SIGWINCH), false
  // when `deadline` passes first.
  virtual bool wait_for_resize(Time deadline) = 0;
};

// The size the terminal gets within kLateSizeWait, or nothing.
std::optional<TerminalSize> late_size(ResizeWatch& watch);

// A ResizeWatch on the terminal `fd`, before the run has any handlers:
// SIGWINCH is held back from its construction, so none is missed between
// the size read and the wait, and waited for alone. Other
// signals keep their actions meanwhile: a break or a terminating signal
// ends the wait and the program, which has changed nothing yet.
class SignalResizeWatch final : public ResizeWatch {
 public:
  explicit SignalResizeWatch(int fd);
  ~SignalResizeWatch() override;
  SignalResizeWatch(const SignalResizeWatch&) = delete;
  SignalResizeWatch& operator=(const SignalResizeWatch&) = delete;

  Time now() override;
  std::optional<TerminalSize> size() override { return terminal_size(fd_); }
  bool wait_for_resize(Time deadline) override;

 private:
  int fd_;
  bool unblock_ = false;  // SIGWINCH was not held back before: let it through again
};

}  // namespace mero::host

#pragma once
// Os: every system call that the terminal and process side of a run makes,
// behind one interface, so that everything above it also runs on a fake.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/modes.h"
#include "os/signal_catch.h"

namespace mero::os {

// What a call that may block waits for; the wait report tells it.
enum class Wait : char {
  None = '\0',   // a call that does not wait long (its input is ready, or it asks at once)
  Keys = 'k',    // a key (or a signal)
  File = 'f',    // a file that has nothing to read or no room yet
  Output = 'o',  // room on the terminal or pipe that takes the output
  Size = 's',    // a terminal of 0x0 at start getting its size (SIGWINCH)
};

// One descriptor a wait watches: `events` asked for, `ready` what came
// (poll's bits; an error or a hangup counts as ready for anything).
inline constexpr short kReadable = 0x001;
inline constexpr short kWritable = 0x004;
struct Watch {
  int fd;
  short events;
  short ready = 0;
};

// The columns and rows a terminal reports, 0 where it gives none.
struct WindowSize {
  int columns = 0;
  int rows = 0;
};

using Time = std::chrono::steady_clock::time_point;

// Byte counts as read(2) and write(2) give them: -1 with errno on a refusal.
using Count = std::ptrdiff_t;

class Os {
 public:
  virtual ~Os() = default;

  // Bytes in and out, as read(2) and write(2): result and errno kept.
  virtual Count read(Wait why, int fd, void* into, std::size_t room) = 0;
  virtual Count write(Wait why, int fd, const void* bytes, std::size_t size) = 0;
  // The one wait of the program: until a watch is ready or `timeout_ms` has
  // passed (-1: no limit). A watch with a negative fd is skipped. Gives the
  // number of watches ready, 0 when the time ran out, -1 with errno.
  virtual int wait(Wait why, Watch* watches, std::size_t count, int timeout_ms) = 0;
  // Descriptors of the run's own (an input file, the controlling terminal).
  virtual int open_for_reading(const char* path) = 0;
  virtual int open_controlling_terminal() = 0;
  virtual void close(int fd) = 0;
  // Whether `fd` is no open descriptor at all.
  virtual bool is_closed(int fd) = 0;
  // Opens the null device, on the lowest free descriptor: -1 with errno
  // when it cannot.
  virtual int open_null(bool for_writing) = 0;

  // The terminal.
  virtual bool is_terminal(int fd) = 0;
  // tcgetattr and tcsetattr (TCSANOW, tried again after EINTR): false with errno.
  virtual bool get_modes(int fd, Modes& modes) = 0;
  virtual bool set_modes(int fd, const Modes& modes) = 0;
  // Drops what the terminal's input queue holds; false when it refuses.
  virtual bool flush_input(int fd) = 0;
  // How many bytes the terminal's input queue holds (0 when it cannot say).
  virtual std::size_t waiting_input(int fd) = 0;
  // The size the terminal reports; nothing when `fd` is no terminal.
  virtual std::optional<WindowSize> window_size(int fd) = 0;
  // The device number of `fd` when it is a character device (a terminal).
  virtual std::optional<std::uint64_t> character_device(int fd) = 0;

  // The process.
  virtual Time now() = 0;
  // Returns once `duration` has passed; a signal meanwhile does not cut it short.
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
  // Ignores `signo` from now on (SIGPIPE: a closed output gives EPIPE).
  virtual void ignore_signal(int signo) = 0;
  // No core file, and the process's memory closed to others of its user
  // (not dumpable).
  virtual void make_undumpable() = 0;
  // Locks the pages of `bytes` against swapping; a refusal is ignored.
  virtual void lock_memory(void* bytes, std::size_t size) noexcept = 0;
  // The environment variable `name`, null when it is not set.
  virtual const char* environment(const char* name) = 0;
  // The codeset of the character type locale that the environment names
  // (LC_ALL, LC_CTYPE, LANG): "" when the system has no such locale. The
  // process's own locale is left "C".
  virtual std::string locale_codeset() = 0;
  // Holds `signo` back (it stays pending); true when it was held back already.
  virtual bool block_signal(int signo) = 0;
  virtual void unblock_signal(int signo) = 0;
  // Waits up to `timeout` for the held-back `signo`: true when it came, or
  // when another signal interrupted the wait.
  virtual bool wait_for_signal(Wait why, int signo, std::chrono::nanoseconds timeout) = 0;
  // The signal pipe for the signals of `plan` (not installed yet). Throws
  // std::system_error when its pipes cannot be made.
  virtual std::unique_ptr<SignalPipe> signal_pipe(std::vector<SignalCatch> plan) = 0;
  // The fatal catch of `signals`, installed; `terminal_output` is where its
  // handler sends the end bytes (-1: nowhere). Throws std::system_error.
  virtual std::unique_ptr<FatalCatch> catch_fatal(const std::vector<int>& signals,
                                                  int terminal_output) = 0;
};

// The Os of the process: the POSIX one, or what `Use` put in its place.
Os& system();

// For tests: `os` is the process's Os while this lives.
class Use {
 public:
  explicit Use(Os& os);
  ~Use();
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  Os* previous_;
};

// Chooses the process's Os at start, before the run opens any descriptor of
// its own: the POSIX one, wrapped in the wait report when the environment
// asks for it (os/wait_report.h).
void open_system();

}  // namespace mero::os

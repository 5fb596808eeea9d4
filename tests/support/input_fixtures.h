#pragma once
// Fixtures for the keyboard and raw-mode tests: a pipe and a pseudo-terminal
// whose descriptors close when they go away, and Interrupts driven by a test.

#include <functional>
#include <optional>
#include <string_view>

#include "terminal/signals.h"

namespace mero {

class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return fds_[0]; }
  void write(std::string_view bytes) const;
  // The writing end closed: a reader sees the end of the stream.
  void close_write_end();

 private:
  int fds_[2] = {-1, -1};
};

// A pseudo-terminal, 80x25. The test types on the master side; the program's
// side is the slave.
class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  void type(std::string_view bytes) const;
  // Blocks until the slave side has input to read.
  void wait_until_readable() const;
  // Hangs up: the slave side reads the end (EIO).
  void close_master();

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Interrupts whose wakeups the test sends; each one is answered by `respond`
// (a key, nothing, or a throw).
class ScriptedInterrupts : public terminal::Interrupts {
 public:
  explicit ScriptedInterrupts(std::function<std::optional<Key>(int)> respond);

  void send(int signo) const;
  int fd() const override { return pipe_.read_end(); }
  std::optional<Key> handle() override;

 private:
  Pipe pipe_;
  std::function<std::optional<Key>(int)> respond_;
};

}  // namespace mero

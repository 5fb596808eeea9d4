#pragma once
// Pty: a pseudo-terminal for tests whose two sides close when it goes away.
// The test types on the master side; the program's side is the slave.

#include <string_view>

namespace mero {

class Pty {
 public:
  // A terminal of `rows` x `columns`; both sides close on exec. Throws when
  // the system gives no pseudo-terminal.
  explicit Pty(int rows = 25, int columns = 80);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  // Types every byte at the terminal (blocking).
  void type(std::string_view bytes) const;
  // Types `bytes` and waits until they reach the slave side: keys typed
  // ahead, before the program reads.
  void type_ahead(std::string_view bytes) const;
  // Hangs up: the slave side reads the end (EIO).
  void close_master();

 private:
  // Blocks until the slave side has input to read.
  void wait_until_readable() const;

  int master_ = -1;
  int slave_ = -1;
};

}  // namespace mero

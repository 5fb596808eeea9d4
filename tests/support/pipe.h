#pragma once
// Pipe: a pipe for tests whose two ends close when it goes away, so that a
// test can feed a reader, or see what a writer sent, without leaking a
// descriptor on an early return.

#include <string>
#include <string_view>

namespace mero {

class Pipe {
 public:
  // Both ends close on exec. Throws when the system gives no pipe.
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  // Writes every byte into the pipe (blocking); throws when it cannot.
  void write(std::string_view bytes) const;
  // Reads until the end of the stream (every writer gone).
  std::string read_all() const;
  // The writing end closed: a reader sees the end of the stream.
  void close_write_end();
  // The reading end closed: a writer gets EPIPE.
  void close_read_end();
  // Hands the writing end over to the caller, who closes it.
  int release_write_end();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace mero

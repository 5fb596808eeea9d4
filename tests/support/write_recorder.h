#pragma once
// WriteRecorder: a descriptor to hand to code that writes, which keeps each
// write() apart (a datagram-like socket), so a test sees how many writes were
// made and what each held.

#include <string>
#include <vector>

namespace mero {

class WriteRecorder {
 public:
  WriteRecorder();
  ~WriteRecorder();
  WriteRecorder(const WriteRecorder&) = delete;
  WriteRecorder& operator=(const WriteRecorder&) = delete;

  // Where the code under test writes.
  int fd() const { return fds_[1]; }
  // The reader goes away: later writes fail with EPIPE.
  void close_reader();
  // Every write made since the last call, in order.
  std::vector<std::string> take();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace mero

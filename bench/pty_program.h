#pragma once
// PtyProgram: a program the editing bench runs on a pseudo-terminal of its
// own, keys sent to it, everything it writes kept, its counts read of it.
// Run as it is, under `strace -f -c` for its system calls, or under
// valgrind's callgrind for its instructions.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mero::bench {

struct Size {
  int width;
  int height;
};

// The program's counts of read and write calls and bytes so far.
struct Io {
  unsigned long long read_bytes = 0;
  unsigned long long write_calls = 0;
  unsigned long long written_bytes = 0;
};

enum class Watch { Plain, Strace, Callgrind };

class PtyProgram {
 public:
  // Under strace or callgrind `count_file` receives their counts, written
  // once the program has ended. Every figure is read of the program itself.
  // It runs in `folder`, or where the bench does.
  PtyProgram(const std::vector<std::string>& argv, Size terminal, Watch watch = Watch::Plain,
             const std::string& count_file = {}, const std::string& folder = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Ends the program (SIGKILL), and strace after it.
  void end();
  // Sends `keys`, then waits for the program to end by itself (the keys
  // end its run, or SIGTERM when `keys` is empty): callgrind writes its
  // counts only at an ordinary end.
  void end_by(std::string_view keys);

  void send(std::string_view keys);
  // Waits until the program has read every key sent, its output has all
  // arrived, and it is blocked waiting for the next key (seen twice in a
  // row: a key just sent may still be on its way to the program's side).
  // Returns the program's counts at that point.
  Io settle();
  // From here on, keys sent are counted against what the program has read:
  // settled means all of them read.
  void start_counting_reads();
  // The terminal takes a new size; the program is told by SIGWINCH.
  void resize(Size size);

  const std::string& output() const { return output_; }
  // The CPU time the program has used so far, user and system, in
  // nanoseconds.
  double cpu_ns() const;

 private:
  std::string name() const { return "pid " + std::to_string(program_); }
  pid_t traced_child() const;
  void drain(int timeout_ms);

  Watch watch_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;      // the process started: the program, or strace running it
  pid_t program_ = -1;  // the program
  unsigned long long read_base_ = 0;
  std::size_t sent_ = 0;
  std::string output_;
};

std::optional<Io> read_io(pid_t pid);

// The instructions callgrind counted in its file `path` (its "totals:"
// line); nothing when there is none.
std::optional<double> callgrind_total(const std::string& path);

}  // namespace mero::bench

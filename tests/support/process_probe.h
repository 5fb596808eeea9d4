#pragma once
// What a running program is doing: whether it is stopped, and whether it
// waits with nothing left to do. mero says the latter itself on its wait
// report; other programs are read from /proc. Shared by the tests and the
// editing benchmark, so it needs no gtest.

#include <sys/types.h>

namespace mero {

// The state letter of process `pid` ('S' asleep, 'T' stopped), '?' when it
// cannot be read. Any user may read it, also of a program that is not dumpable.
char process_state(pid_t pid);

// The same of thread `tid` of this process, read from its task's file: under
// qemu-user the process's own /proc/PID/stat is the emulator's answer, which
// never shows a thread asleep, while the task's file is the kernel's.
char own_thread_state(pid_t tid);

// Whether process `pid` is blocked waiting for input with no time limit: in
// read() of anything but a file on a disk, or in poll/select with an endless
// wait. A wait with a time limit
// (such as the short one after a lone Esc) does not count. Only for programs
// whose /proc/PID/syscall the caller may read (its own dumpable children, or
// any as root); for others, being asleep counts.
bool waits_for_input(pid_t pid);

// The test's end of mero's wait report (os/wait_report.h): a socket
// pair whose other end the program gets as descriptor kProgramFd, switched on
// by kEnvironment in its environment.
class WaitReport {
 public:
  // Out of the way of the descriptors a test passes the program itself.
  static constexpr int kProgramFd = 63;
  static constexpr const char* kEnvironment = "MERO_WAIT_REPORT=63";

  // Throws when the system gives no socket pair.
  WaitReport();
  ~WaitReport();
  WaitReport(const WaitReport&) = delete;
  WaitReport& operator=(const WaitReport&) = delete;

  // The end to hand to the program (close on exec; the child moves it to
  // kProgramFd). Closed here once the program has it.
  int program_end() const { return program_end_; }
  void close_program_end();

  // Takes what the program has reported so far; true if anything came.
  bool read();
  // The wait the program is in by what it last reported: 'k' keys, 'f' a
  // file, 'o' room on the output, '\0' none (working, or not yet started).
  char wait() const { return wait_; }

 private:
  int own_end_ = -1;
  int program_end_ = -1;
  char wait_ = '\0';
};

// Whether process `pid`, which reports on `report`, is asleep inside a wait
// of kind `wait` ('k', 'f', 'o'), not merely just in or out of it.
bool sleeps_in(WaitReport& report, pid_t pid, char wait);

}  // namespace mero

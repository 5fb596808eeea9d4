#include "support/process_probe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace mero {

namespace {

// The state letter of a stat file of /proc, after the name in parentheses.
char state_in(const std::string& path) {
  std::ifstream stat(path);
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Whether descriptor `fd` of `pid` is a file on a disk (or a folder): a read
// of one waits only for the disk, never for input. A program that loads its
// libraries reads the head of each, which on a busy machine can sleep for a
// while before the program has drawn anything. False when it cannot be told.
bool is_disk_file(pid_t pid, unsigned long long fd) {
  struct stat facts {};
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  if (stat(link.c_str(), &facts) != 0) return false;
  return S_ISREG(facts.st_mode) || S_ISBLK(facts.st_mode) || S_ISDIR(facts.st_mode);
}

}  // namespace

char process_state(pid_t pid) { return state_in("/proc/" + std::to_string(pid) + "/stat"); }

char own_thread_state(pid_t tid) {
  return state_in("/proc/self/task/" + std::to_string(tid) + "/stat");
}

bool waits_for_input(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  // A program that is not dumpable keeps its syscall file from all but root.
  if (!in.is_open()) return process_state(pid) == 'S';
  std::string first;
  if (!(in >> first) || first == "running") return false;
  long number = -1;
  try {
    number = std::stol(first);
  } catch (...) {
    return false;
  }
  unsigned long long args[6] = {};
  for (auto& arg : args) {
    std::string word;
    if (!(in >> word)) return false;
    arg = std::stoull(word, nullptr, 16);
  }
  switch (number) {
    case SYS_read:
      return !is_disk_file(pid, args[0]);
#ifdef SYS_poll
    case SYS_poll:
      return static_cast<int>(args[2]) < 0;
#endif
    case SYS_ppoll:
      return args[2] == 0;
#ifdef SYS_select
    case SYS_select:
      return args[4] == 0;
#endif
    case SYS_pselect6:
      return args[4] == 0;
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
      return static_cast<int>(args[3]) < 0;
#endif
    case SYS_epoll_pwait:
      return static_cast<int>(args[3]) < 0;
    default:
      return false;
  }
}

WaitReport::WaitReport() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
  }
  own_end_ = ends[0];
  program_end_ = ends[1];
  fcntl(own_end_, F_SETFL, fcntl(own_end_, F_GETFL) | O_NONBLOCK);
}

WaitReport::~WaitReport() {
  close(own_end_);
  close_program_end();
}

void WaitReport::close_program_end() {
  if (program_end_ >= 0) close(program_end_);
  program_end_ = -1;
}

bool WaitReport::read() {
  char bytes[256];
  bool any = false;
  for (;;) {
    const ssize_t got = ::read(own_end_, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return any;
    any = true;
    const char last = bytes[got - 1];
    // Only the latest byte counts: "k.f" leaves 'f', "k." leaves none.
    wait_ = last == '.' ? '\0' : last;
  }
}

bool sleeps_in(WaitReport& report, pid_t pid, char wait) {
  report.read();
  if (report.wait() != wait || process_state(pid) != 'S') return false;
  // Nothing reported since it was seen asleep: it slept in that very wait.
  return !report.read();
}

}  // namespace mero

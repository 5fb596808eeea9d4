#include "support/process_probe.h"

#include <sys/syscall.h>

#include <fstream>
#include <string>

namespace mero {

char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

bool waits_for_input(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  // mero is not dumpable, so only root may read its syscall file. For anyone
  // else a program asleep counts as waiting; the callers also wait for its
  // output to go quiet.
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
      return true;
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

}  // namespace mero

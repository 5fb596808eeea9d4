#include "pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/process_probe.h"

namespace mero::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A program that has not settled by then is stuck: the bench fails. Under
// callgrind a program runs some fifty times slower.
constexpr auto kSettleLimit = std::chrono::seconds(60);

bool process_gone(pid_t pid) {
  const char state = process_state(pid);
  return state == '?' || state == 'Z' || state == 'X';
}

std::vector<std::string> watched(const std::vector<std::string>& argv, Watch watch,
                                 const std::string& count_file) {
  std::vector<std::string> words;
  if (watch == Watch::Strace) words = {"strace", "-f", "-c", "-o", count_file, "--"};
  if (watch == Watch::Callgrind) {
    words = {"valgrind", "-q", "--vgdb=no", "--tool=callgrind",
             "--callgrind-out-file=" + count_file};
  }
  words.insert(words.end(), argv.begin(), argv.end());
  return words;
}

}  // namespace

std::optional<Io> read_io(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  Io io;
  std::string name;
  unsigned long long value = 0;
  bool any = false;
  while (in >> name >> value) {
    any = true;
    if (name == "rchar:") io.read_bytes = value;
    if (name == "syscw:") io.write_calls = value;
    if (name == "wchar:") io.written_bytes = value;
  }
  if (!any) return std::nullopt;
  return io;
}

std::optional<double> callgrind_total(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("totals:", 0) == 0) return std::stod(line.substr(7));
  }
  return std::nullopt;
}

PtyProgram::PtyProgram(const std::vector<std::string>& argv, Size terminal, Watch watch,
                       const std::string& count_file, const std::string& folder)
    : watch_(watch) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(terminal.height);
  size.ws_col = static_cast<unsigned short>(terminal.width);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  const std::vector<std::string> words = watched(argv, watch, count_file);
  std::vector<char*> args;
  for (const std::string& word : words) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
    setenv("TERM", "xterm", 1);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  program_ = watch == Watch::Strace ? traced_child() : pid_;
  if (program_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
    close(slave_);
    throw std::runtime_error("strace starts no program");
  }
}

PtyProgram::~PtyProgram() {
  end();
  close(master_);
  close(slave_);
}

void PtyProgram::end() {
  if (pid_ < 0) return;
  kill(program_, SIGKILL);
  if (program_ != pid_) {
    // strace writes its counts once the program is gone; it is given the
    // settle limit to do so.
    const auto limit = Clock::now() + kSettleLimit;
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() > limit) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      drain(1);
    }
  } else {
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

void PtyProgram::end_by(std::string_view keys) {
  if (pid_ < 0) return;
  if (keys.empty()) {
    kill(program_, SIGTERM);
  } else {
    send(keys);
  }
  const auto limit = Clock::now() + kSettleLimit;
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (Clock::now() > limit) {
      end();
      throw std::runtime_error(name() + " does not end");
    }
    drain(1);
  }
  pid_ = -1;
}

void PtyProgram::send(std::string_view keys) {
  sent_ += keys.size();
  while (!keys.empty()) {
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n > 0) {
      keys.remove_prefix(static_cast<std::size_t>(n));
    } else {
      drain(1);
    }
  }
}

Io PtyProgram::settle() {
  const auto limit = Clock::now() + kSettleLimit;
  int idle = 0;
  while (idle < 2) {
    drain(idle == 0 ? 1 : 0);
    if (Clock::now() > limit) throw std::runtime_error(name() + " does not settle");
    const std::optional<Io> io = read_io(program_);
    if (!io) throw std::runtime_error(name() + " has ended");
    int unread = 0;
    ioctl(slave_, FIONREAD, &unread);
    // valgrind writes files of its own: under it the output has all come
    // once the program waits and the terminal has nothing more.
    const bool written = watch_ == Watch::Callgrind || output_.size() >= io->written_bytes;
    const bool settled = io->read_bytes >= read_base_ + sent_ && unread == 0 && written &&
                         waits_for_input(program_);
    idle = settled ? idle + 1 : 0;
    if (idle == 2) return *io;
  }
  return {};
}

void PtyProgram::start_counting_reads() {
  read_base_ = read_io(program_).value_or(Io{}).read_bytes;
  sent_ = 0;
}

void PtyProgram::resize(Size size) {
  winsize wanted{};
  wanted.ws_row = static_cast<unsigned short>(size.height);
  wanted.ws_col = static_cast<unsigned short>(size.width);
  // The kernel tells the terminal's foreground process group by SIGWINCH.
  if (ioctl(master_, TIOCSWINSZ, &wanted) != 0) throw std::runtime_error("no new size");
}

// The scheduler's own count of the time on a CPU (the first field of
// /proc/<pid>/schedstat), where the kernel keeps one; otherwise the clock
// ticks of /proc/<pid>/stat (fields 14 and 15, after the name).
double PtyProgram::cpu_ns() const {
  std::ifstream schedstat("/proc/" + std::to_string(program_) + "/schedstat");
  unsigned long long on_cpu = 0;
  if (schedstat >> on_cpu) return static_cast<double>(on_cpu);
  std::ifstream in("/proc/" + std::to_string(program_) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14 || n == 15) ticks += std::stoull(field);
  }
  return static_cast<double>(ticks) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The program strace started, once it runs: the child of strace that is no
// longer strace (strace also forks short-lived children of its own to try
// the system's tracing); -1 when strace ends first or starts none in time.
pid_t PtyProgram::traced_child() const {
  const std::string children =
      "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
  const auto limit = Clock::now() + kSettleLimit;
  while (Clock::now() < limit) {
    std::ifstream in(children);
    for (pid_t child = 0; in >> child;) {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      if (comm >> name && name != "strace") return child;
    }
    if (process_gone(pid_)) return -1;
    poll(nullptr, 0, 1);
  }
  return -1;
}

void PtyProgram::drain(int timeout_ms) {
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace mero::bench

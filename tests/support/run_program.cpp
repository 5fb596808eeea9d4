/*
 * Runs a program as a child with chosen descriptors, environment and terminal, and collects its
 * output and the way it ended. start_program() forks and prepares the child; the two runners set
 * up pipes or a pseudo-terminal around it and hand their ends to watch_until_end(), a single poll
 * loop that feeds input, drains output and lets Child reap or kill. The runners must close their
 * copies of the child's pipe ends before that loop, because a reader sees the end of a pipe only
 * when no writer is left. The remaining helpers provide scratch directories and compare or print
 * what a run left behind.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty.h"

namespace mero {
namespace {

using Clock = std::chrono::steady_clock;

// How often a runner looks at the child when no descriptor has news.
constexpr int kCheckIntervalMs = 20;

std::string scratch_root() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the scratch names would start at the root
  // directory.
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// drain() and feed() loop until the descriptor has or takes no more, which on a blocking one would
// stall the whole watch.
void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what `fd` has now into `into`; false once it is at its end (or broken).
bool drain(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN means empty for now and gives true; a read of 0 bytes or another error gives false,
    // on which the watch drops the descriptor.
    return got < 0 && errno == EAGAIN;
  }
}

// Writes as much of `pending` as `fd` takes now; drops what was written.
void feed(int fd, std::string& pending) {
  while (!pending.empty()) {
    const ssize_t put = write(fd, pending.data(), pending.size());
    if (put < 0 && errno == EINTR) continue;
    // A full pipe and a broken one both end here with the rest still in `pending`; the caller
    // tells them apart by the poll events.
    if (put <= 0) return;
    pending.erase(0, static_cast<std::size_t>(put));
  }
}

// A regular file outside the working directory for standard output, so the
// run's own files are the only ones there.
class OutputFile {
 public:
  OutputFile() {
    std::string name = scratch_root() + "/mero-output-XXXXXX";
    // mkostemp() writes the chosen name over the X's in place, so path_ is set only afterwards.
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    path_ = name;
  }
  ~OutputFile() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string contents() const {
    // Opened anew by path, as the child's writes move the offset that it shares with fd_.
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// The child's end of a run: reaps it or, past the deadline, kills it.
class Child {
 public:
  Child(pid_t pid, Clock::time_point deadline) : pid_(pid), deadline_(deadline) {}
  ~Child() {
    // Covers a runner that leaves early, by an exception say: no child is left running or
    // unreaped.
    if (!reaped_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  bool reaped() const { return reaped_; }
  // Reaps the child if it has ended; kills it once past the deadline.
  void check() {
    if (reaped_) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      status_ = ExitStatus::from_wait_status(status);
    } else if (Clock::now() >= deadline_) {
      // SIGKILL cannot be caught or ignored, so the blocking wait that follows comes to an end.
      // The third field of the status marks the time limit.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      reaped_ = true;
      status_ = ExitStatus{-1, SIGKILL, true};
    }
  }
  const ExitStatus& status() const { return status_; }

 private:
  pid_t pid_;
  Clock::time_point deadline_;
  bool reaped_ = false;
  ExitStatus status_;
};

// The descriptors a runner watches until the child has ended and said all.
struct Watch {
  // A descriptor of -1 is not watched, and for output and errors it also counts as having reached
  // the end.
  int input = -1;     // takes `pending`, closed after its last byte (pipe runs)
  int terminal = -1;  // pty master: takes `pending`, its output is kept
  int output = -1;
  int errors = -1;
  std::string pending;
  // When set, `pending` is held until the child first waits for a key.
  WaitReport* waits = nullptr;
  // True by default, so a run without a wait report sends its input at once.
  bool input_started = true;
};

void watch_until_end(Child& child, Watch& watch, RunResult& result) {
  for (;;) {
    if (watch.waits != nullptr && !watch.input_started) {
      // Reports are read only until the first 'k'; from then on input_started stays true and the
      // rest of the input flows freely.
      watch.waits->read();
      watch.input_started = watch.waits->wait() == 'k';
    }
    // Closing the pipe is how the child sees the end of its input. With empty input this happens
    // on the first turn, before any poll.
    if (watch.input >= 0 && watch.pending.empty()) {
      close(watch.input);
      watch.input = -1;
    }
    std::vector<pollfd> fds;
    // A terminal with room is always writable, so asking for POLLOUT with nothing to send would
    // make poll() return at once and the loop spin.
    const bool sending = watch.input_started && !watch.pending.empty();
    if (watch.input >= 0 && sending) fds.push_back({watch.input, POLLOUT, 0});
    if (watch.terminal >= 0) {
      fds.push_back({watch.terminal, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0});
    }
    if (watch.output >= 0) fds.push_back({watch.output, POLLIN, 0});
    if (watch.errors >= 0) fds.push_back({watch.errors, POLLIN, 0});
    poll(fds.data(), fds.size(), child.reaped() ? 0 : kCheckIntervalMs);
    for (const pollfd& fd : fds) {
      if (fd.revents == 0) continue;
      if (fd.fd == watch.input) {
        feed(watch.input, watch.pending);
        // The reader is gone and the rest can never be delivered; clearing it lets the next turn
        // close the descriptor.
        if (fd.revents & (POLLERR | POLLHUP)) watch.pending.clear();
      }
      if (fd.fd == watch.terminal) {
        if (fd.revents & POLLOUT) feed(watch.terminal, watch.pending);
        // The result is not needed: the test holds the slave side open itself, so the child's exit
        // does not bring the master to its end.
        drain(watch.terminal, result.terminal);
      }
      if (fd.fd == watch.output && !drain(watch.output, result.output)) watch.output = -1;
      if (fd.fd == watch.errors && !drain(watch.errors, result.errors)) watch.errors = -1;
    }
    // Taken before check(), so at least one full turn follows the reaping. If the child writes "x"
    // and exits just after this turn's drain, check() reaps it now and the next turn still
    // collects the "x".
    const bool was_reaped = child.reaped();
    child.check();
    // After a normal end both pipes must have reached their end. After a kill at the time limit
    // they need not, as a process started by the child may still hold them open.
    if (was_reaped && (watch.output < 0 || child.status().timed_out) &&
        (watch.errors < 0 || child.status().timed_out)) {
      break;
    }
  }
  // The terminal brings no end of stream to wait for, so what is left in it is taken once more
  // here.
  if (watch.terminal >= 0) drain(watch.terminal, result.terminal);
  result.status = child.status();
  if (result.status.timed_out) {
    ADD_FAILURE() << "mero did not end within the time limit; output so far:\n"
                  << visible(result.output) << "\nerrors: " << visible(result.errors);
  }
}

}  // namespace

TempDir::TempDir() {
  std::string name = scratch_root() + "/mero-test-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a scratch directory: " << std::strerror(errno);
  }
  path_ = name;
}

TempDir::~TempDir() {
  // The overload with an error code reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view name) const {
  // A file that cannot be opened reads as empty; exists() tells a missing file from an empty one.
  std::ifstream in(file(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::exists(std::string_view name) const {
  return std::filesystem::exists(std::filesystem::path(file(name)));
}

ExitStatus ExitStatus::from_wait_status(int status) {
  // On Linux a raw status of 0x0300 is exit code 3, and 0x0009 an end by signal 9. A status that
  // is neither gives a default ExitStatus.
  if (WIFEXITED(status)) return exited(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return killed_by(WTERMSIG(status));
  return ExitStatus{};
}

std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  // Comes first because a run killed at the limit also carries SIGKILL as its signal.
  if (status.timed_out) return out << "killed at the time limit";
  if (status.signal != 0) return out << "ended by signal " << status.signal;
  return out << "exit code " << status.code;
}

pid_t start_program(const ChildSetup& setup, const ChildExtras& extras) {
  // Everything the child needs is made before fork: after it, only calls
  // that are safe in the child of a possibly threaded process.
  const char* binary = setup.program;
  // The program sees "mero" as its name whichever build is started. The array only points into
  // `setup` and string literals, so these must stay unchanged until execve().
  std::vector<char*> argv{const_cast<char*>("mero")};
  for (const std::string& argument : setup.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::string term = "TERM=" + setup.term;
  // The environment is built from nothing, so the variables of the test process do not reach the
  // child by themselves.
  std::vector<char*> envp{term.data(), const_cast<char*>("PATH=/usr/bin:/bin")};
  for (const std::string& entry : setup.environment) envp.push_back(const_cast<char*>(entry.c_str()));
  // A build for another machine finds the locales of its own byte order where
  // MERO_TEST_LOCPATH says (the machine's are of the machine's byte order).
  std::string locales;
  const char* test_locales = std::getenv("MERO_TEST_LOCPATH");
  const bool locales_given = std::any_of(setup.environment.begin(), setup.environment.end(),
                                         [](const std::string& e) { return e.starts_with("LOCPATH="); });
  if (test_locales != nullptr && !locales_given) {
    // `locales` is declared outside this block because envp keeps a pointer into it until
    // execve().
    locales = std::string("LOCPATH=") + test_locales;
    envp.push_back(locales.data());
  }
  if (setup.wait_report >= 0) envp.push_back(const_cast<char*>(WaitReport::kEnvironment));
  envp.push_back(nullptr);
  const std::string directory = setup.directory;
  const pid_t pid = fork();
  // The parent leaves here with the child's pid, which it must reap, or with -1 when fork()
  // failed.
  if (pid != 0) return pid;

  if (setup.controlling_terminal >= 0) {
    // Only a session leader without a terminal can take one with TIOCSCTTY, so setsid() has to
    // come first.
    setsid();
    ioctl(setup.controlling_terminal, TIOCSCTTY, 0);
  } else if (extras.without_terminal) {
    setsid();
  }
  // The extra descriptors (and the wait report's) are moved out of the way
  // first, so that none is closed or overwritten before it reaches its number.
  constexpr int kMovedFrom = 1000;
  // Room for 16 extra descriptors and the wait report's; extras beyond the 16th are left out.
  int moved[17];
  int number[17];
  const std::size_t given = std::min<std::size_t>(extras.descriptors.size(), 16);
  std::size_t extra = 0;
  for (; extra < given; ++extra) {
    number[extra] = extras.descriptors[extra].first;
    // `first` is the number in the child, `second` the descriptor here. With the pairs {3, 4} and
    // {4, 3}, a direct dup2(4, 3) would destroy the source of the second pair; copies from 1000 up
    // avoid that.
    moved[extra] = fcntl(extras.descriptors[extra].second, F_DUPFD, kMovedFrom);
  }
  if (setup.wait_report >= 0) {
    number[extra] = WaitReport::kProgramFd;
    moved[extra++] = fcntl(setup.wait_report, F_DUPFD, kMovedFrom);
  }
  const int standard[3] = {setup.input, setup.output, setup.errors};
  for (int fd = 0; fd < 3; ++fd) {
    if (standard[fd] == kClosedDescriptor) {
      close(fd);
    } else {
      dup2(standard[fd], fd);
    }
  }
  // Closes what the child inherited below 1000 while the moved copies lie above it. Only then are
  // the wanted numbers filled, and the last close_range() removes the copies.
  close_range(3, kMovedFrom - 1, 0);
  for (std::size_t i = 0; i < extra; ++i) dup2(moved[i], number[i]);
  close_range(kMovedFrom, ~0U, 0);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  // Ignored signals stay ignored across execve(), and run_program() ignores SIGPIPE in this
  // process. The calls for SIGKILL and SIGSTOP fail, which does no harm.
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  // The signal mask also survives execve(), so a signal blocked in the calling thread would stay
  // blocked in the program.
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Groups go first and the user last, since after setuid() the process may no longer change its
  // groups. If any step fails the child exits with 126 and does not run as the wrong user.
  if (extras.user != static_cast<uid_t>(-1) &&
      (setgroups(0, nullptr) != 0 || setgid(extras.user) != 0 || setuid(extras.user) != 0)) {
    _exit(126);
  }
  // execve() returns only on failure, so what follows runs when either the directory or the
  // program could not be used.
  if (chdir(directory.c_str()) == 0) execve(binary, argv.data(), envp.data());
  const char message[] = "cannot start mero\n";
  [[maybe_unused]] const ssize_t ignored = write(2, message, sizeof message - 1);
  // _exit() skips the exit handlers and stdio buffers copied from the parent, whose pending output
  // would otherwise appear twice.
  _exit(127);
}

ExitStatus wait_for_exit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitStatus::from_wait_status(status);
}

RunResult run_program(std::string_view input, const RunOptions& options) {
  signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
  TempDir fresh;
  const TempDir& directory = options.directory != nullptr ? *options.directory : fresh;
  Pipe in;
  Pipe out;
  Pipe err;
  OutputFile file;
  const int output = options.output_to_file ? file.fd() : out.write_end();

  const std::string start_in = options.subdirectory.empty()
                                   ? directory.path()
                                   : directory.path() + "/" + options.subdirectory;
  // Declared after the pipes and the scratch directory, so it is destroyed before them and a child
  // still running is killed first.
  Child child(start_program({in.read_end(), output, err.write_end(), start_in, -1,
                             options.arguments, options.term},
                            {options.descriptors, options.without_terminal, options.user}),
              Clock::now() + options.time_limit);
  // With this copy closed, a child that stops reading breaks the pipe, and the watch drops the
  // rest of the input.
  in.close_read_end();
  out.close_write_end();
  err.close_write_end();
  // Only this process's ends become non-blocking; the child's ends are separate open files and
  // keep blocking.
  set_nonblocking(in.write_end());
  set_nonblocking(out.read_end());
  set_nonblocking(err.read_end());

  RunResult result;
  Watch watch;
  watch.input = in.release_write_end();  // the watch closes it after the last byte
  watch.output = options.output_to_file ? -1 : out.read_end();
  watch.errors = err.read_end();
  watch.pending = std::string(input);
  watch_until_end(child, watch, result);
  if (options.output_to_file) result.output = file.contents();
  return result;
}

RunResult run_program_on_tty_input(std::string_view input, const RunOptions& options) {
  TempDir fresh;
  const TempDir& directory = options.directory != nullptr ? *options.directory : fresh;
  Pty terminal(25, 80);
  const int slave = terminal.slave();
  termios before{};
  tcgetattr(slave, &before);
  Pipe err;
  OutputFile file;
  WaitReport waits;

  // The slave is both standard input and controlling terminal, while output goes to a file and
  // errors to a pipe, so the terminal receives only what is written to it directly or echoed.
  ChildSetup setup{slave, file.fd(), err.write_end(), directory.path(), slave,
                   options.arguments, options.term};
  setup.wait_report = waits.program_end();
  Child child(start_program(setup), Clock::now() + options.time_limit);
  waits.close_program_end();
  err.close_write_end();
  set_nonblocking(terminal.master());
  set_nonblocking(err.read_end());

  RunResult result;
  Watch watch;
  watch.terminal = terminal.master();
  watch.input_started = false;
  watch.errors = err.read_end();
  watch.pending = std::string(input);
  watch.waits = &waits;
  watch_until_end(child, watch, result);
  result.output = file.contents();

  termios after{};
  // The slave is still open here, so the modes the child left behind can be read after its end.
  tcgetattr(slave, &after);
  result.terminal_modes_kept = same_terminal_modes(before, after);
  return result;
}

bool same_terminal_modes(const termios& a, const termios& b) {
  // Compared field by field, because padding in the struct could differ between equal modes.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describe_terminal_modes(const termios& modes) {
  std::ostringstream out;
  out << std::hex << "iflag " << modes.c_iflag << " oflag " << modes.c_oflag << " cflag "
      << modes.c_cflag << " lflag " << modes.c_lflag << " cc";
  // cc_t is a character type and would print as a character without the cast; std::hex still
  // applies to the number.
  for (const cc_t c : modes.c_cc) out << ' ' << static_cast<int>(c);
  return out.str();
}

int cursor_shapes_sent(std::string_view output) {
  int shapes = 0;
  for (std::size_t at = output.find("\x1b["); at != std::string_view::npos;
       at = output.find("\x1b[", at + 1)) {
    // Skips the digits, of which there may be none. In ESC [2 q `end` moves from 2 to 3 and " q"
    // follows, so it counts; in ESC [?25h it stays at the "?" and nothing is counted.
    std::size_t end = at + 2;
    while (end < output.size() && output[end] >= '0' && output[end] <= '9') ++end;
    if (output.substr(end, 2) == " q") ++shapes;
  }
  return shapes;
}

std::string visible(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    // Where char is signed, bytes from 128 up would be negative and fall under the test for
    // control codes; as unsigned they pass through and UTF-8 text stays readable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      // The real line break after the visible "\n" keeps the lines of the output apart in a
      // failure message.
      shown += "\\n\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte < 32 || byte == 127) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      shown += code;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace mero

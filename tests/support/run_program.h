#pragma once
// run_program: runs the built mero once with given bytes as its standard
// input, in a scratch directory, under a time limit, and hands back what it
// wrote and how it ended. A run that hangs is killed and reported, never stuck.

#include <chrono>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <termios.h>

namespace mero {

// A fresh, empty directory for one test; removed with everything in it when
// the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string file(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;
  // The bytes of `name`; empty when there is no such file (see exists()).
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// How a child process ended.
struct ExitStatus {
  int code = -1;           // exit code, -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, 0 for none
  bool timed_out = false;  // killed by the harness at the time limit

  static ExitStatus exited(int code) { return ExitStatus{code, 0, false}; }
  static ExitStatus killed_by(int signal) { return ExitStatus{-1, signal, false}; }
  // From a waitpid() status word.
  static ExitStatus from_wait_status(int status);

  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

struct RunResult {
  std::string output;    // everything written to standard output
  std::string errors;    // everything written to standard error
  std::string terminal;  // what reached the terminal (tty input runs only)
  ExitStatus status;
  // Tty input runs only: the terminal's modes after the run equal those before.
  bool terminal_modes_kept = true;
};

struct RunOptions {
  // The command-line arguments after the program name.
  std::vector<std::string> arguments;
  // The TERM the program finds.
  std::string term = "xterm-256color";
  // Working directory of the run; a fresh one (removed after) when null.
  const TempDir* directory = nullptr;
  // A folder inside that directory to start in instead, when not empty.
  std::string subdirectory;
  // Standard output to a regular file instead of a pipe.
  bool output_to_file = false;
  // A run still going after this is killed and counts as timed out.
  std::chrono::milliseconds time_limit{10000};
  // Descriptors the program finds open besides 0, 1 and 2: each number in
  // the program, and a descriptor here that it is a copy of.
  std::vector<std::pair<int, int>> descriptors;
  // Started in a session of its own, with no controlling terminal.
  bool without_terminal = false;
  // Run as this user (and group of the same number) instead; root only.
  uid_t user = static_cast<uid_t>(-1);
};

// `input` on a pipe as standard input (closed after its last byte), standard
// output to a pipe (or a file), standard error to a pipe.
RunResult run_program(std::string_view input, const RunOptions& options = {});

// Standard input a pseudo-terminal (80x25, the program's controlling
// terminal), standard output always a file. `input` is typed once the program
// waits for its first key.
RunResult run_program_on_tty_input(std::string_view input, const RunOptions& options = {});

// How the program is started by both runners: these descriptors as its
// standard input, output and error, `directory` as working directory,
// `arguments` after the program name, TERM as given (a colour xterm unless
// said otherwise), a UTF-8 locale unless `environment` names another. With
// `controlling_terminal` >= 0 it starts a new session with that terminal as
// its controlling terminal. With `wait_report` >= 0 (a WaitReport's program
// end) the program reports its waits there.
inline constexpr int kClosedDescriptor = -2;  // as a ChildSetup's descriptor: left closed
struct ChildSetup {
  int input = -1;
  int output = -1;
  int errors = -1;
  std::string directory;
  int controlling_terminal = -1;
  std::vector<std::string> arguments;
  std::string term = "xterm-256color";
  // Further NAME=value entries of the environment (after TERM and PATH).
  std::vector<std::string> environment = {"LANG=C.UTF-8"};
  int wait_report = -1;
  // The built program, or another build of it.
  const char* program = MERO_BINARY;
};
// What few runs need besides: as in RunOptions; the numbers in the program
// are below 1000.
struct ChildExtras {
  std::vector<std::pair<int, int>> descriptors;
  bool without_terminal = false;
  // Run as this user (and group of the same number) instead; root only.
  uid_t user = static_cast<uid_t>(-1);
};
// Starts the program as `setup` and `extras` say; returns its process id.
pid_t start_program(const ChildSetup& setup, const ChildExtras& extras = {});
// Waits for the program started as `pid` to end, and says how it ended.
ExitStatus wait_for_exit(pid_t pid);

// Whether two terminal states have the same modes, control characters and speeds.
bool same_terminal_modes(const termios& a, const termios& b);
std::string describe_terminal_modes(const termios& modes);

// Makes CR, LF and other control bytes visible, for failure messages.
std::string visible(std::string_view bytes);

// How many cursor shapes (DECSCUSR: CSI, digits, a blank, q) `output` holds.
int cursor_shapes_sent(std::string_view output);

}  // namespace mero

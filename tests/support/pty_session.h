#pragma once
// PtySession: the built mero running in a pseudo-terminal of a given size, its
// output rendered by libvterm, so a test types keys and reads the screen as a
// user sees it. Waits are on conditions: quiet output, and the program's own
// report that it waits with no time limit.

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "support/process_probe.h"
#include "support/pty.h"
#include "support/run_program.h"
#include "support/vterm_screen.h"

namespace mero {

// What the terminal sends back when the program asks it something.
enum class Answers {
  AsTheEmulator,         // every answer libvterm gives, as a real terminal would
  DeviceAttributesOnly,  // a terminal that knows no control strings
  Nothing,               // a terminal that answers nothing at all
};

// How a PtySession starts the program, beyond the defaults.
struct PtyStart {
  std::vector<std::string> arguments{};  // after the program name
  std::string term = "xterm-256color";
  // False: the terminal passes output on unprocessed (stty -opost), so an
  // LF moves down without returning to column 1.
  bool output_processing = true;
  // The terminal reports the size 0x0 until resize() gives it one.
  bool sized_later = false;
  // The locale and any other NAME=value entries of the environment.
  std::vector<std::string> environment = {"LANG=C.UTF-8"};
  Answers answers = Answers::AsTheEmulator;
  // Fed to the emulator before the program starts, as the user's own setup
  // would leave the terminal (a cursor style, say).
  std::string terminal_setup{};
  // The built program, or another build of it.
  const char* program = MERO_BINARY;
};

class PtySession {
 public:
  // Starts mero on a new terminal of `rows` x `columns` in `directory` (a
  // fresh scratch directory when null).
  PtySession(int rows, int columns, const TempDir* directory = nullptr, PtyStart start = {});
  // Kills the program if it is still running.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types `bytes` at the terminal.
  void send(std::string_view bytes);
  // Types `keys` and waits until the program asks for more. A program that
  // ends instead fails the test; the result says whether it waits.
  bool type(std::string_view keys);
  // Types `keys` and waits until the program has taken them and waits for
  // more, without waiting for its output to go quiet: for many keys typed
  // one at a time. The screen may lag behind until wait_until_idle().
  bool type_swiftly(std::string_view keys);
  // Returns true once the program's output has been quiet and it is blocked
  // waiting for input with no time limit; false when it has ended instead.
  // Fails the test after a generous limit.
  bool wait_until_idle();
  // Waits for the program to end and for the last of its output. Kills it
  // and fails the test after a generous limit.
  ExitStatus wait_exit();
  // Sends `signal` to the program.
  void signal(int signal);
  // Gives the terminal a new size, as a user dragging the window would; the
  // kernel tells the program with SIGWINCH. The screen takes the size too.
  void resize(int rows, int columns);

  VtermScreen& screen() { return screen_; }
  const VtermScreen& screen() const { return screen_; }
  // Every byte the program wrote to the terminal so far.
  const std::string& output() const { return output_; }
  // What the terminal answered, but for its answers to the two questions
  // every run on a terminal asks at its start (the cursor style, the device
  // attributes): "" when the program asked nothing else.
  std::string other_replies() const;
  // The directory the program runs in.
  const TempDir& directory() const { return *directory_; }
  pid_t pid() const { return pid_; }
  bool running() const { return !ended_; }
  // The program's side of the terminal, for a test that changes its state
  // (flow control, modes) as another process on that terminal would.
  int terminal() const { return pty_.slave(); }
  // The wait the program is in by its latest report ('k', 'f', 'o'; '\0'
  // none): see WaitReport.
  char reported_wait();
  // Whether the program is asleep inside a wait of that kind.
  bool sleeps_in(char wait);

  // The terminal's modes as they were before the program started, and now.
  const termios& modes_before() const { return modes_before_; }
  termios modes_now() const;

 private:
  // How the program ended (its exit status or signal), or what it is doing
  // while it runs: for the messages of a failed wait.
  std::string state();
  // Reads what the program wrote within `wait_ms` (one check interval when
  // not given); true if anything came.
  bool read_output(int wait_ms = -1);
  // Reaps the program if it has ended.
  bool check_ended();
  // Reads until a whole check interval passes without output.
  void read_until_quiet();
  // Takes the reports so far; what is typed or signalled next is then news
  // until the program shows it has seen it.
  void expect_news();
  // No typed byte waits on the program's side or is still on its way there.
  bool nothing_on_its_way();
  // Sends the program what the terminal answered since the last call.
  void answer();

  Pty pty_;  // the slave side stays open: its modes can be read after the program ends
  WaitReport report_;
  VtermScreen screen_;
  TempDir own_directory_;
  const TempDir* directory_;
  pid_t pid_ = -1;
  bool ended_ = false;
  ExitStatus status_;
  std::string output_;
  termios modes_before_{};
  // Keys or a signal went out that the program has not yet been seen to
  // take: their bytes are not yet on its side, nor has it reported since.
  bool news_ = false;
  Answers answers_;
  std::size_t answered_ = 0;  // of the emulator's replies
};

// Waits for the first question, then answers the start of an encode: mode
// 1, no file, the text "hello". The program then waits at the passphrase
// question; a program that ends before fails the test.
void answer_up_to_the_passphrase(PtySession& session);

}  // namespace mero

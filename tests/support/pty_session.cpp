/*
 * Drives a program on a pseudo-terminal: keys are written to the master side, and what comes back
 * is kept and fed to the emulator, whose replies are sent back as a terminal would. Whether the
 * program has caught up is judged from the unread bytes on its side and from its wait report,
 * joined by the flag news_: input and signals set it, and either source clears it. The waiting
 * loops go on reading output while they wait, since a full terminal would block the program. Once
 * the program is reaped, ended_ keeps its pid from being signalled or waited for again.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "support/process_probe.h"
#include "support/wait_until.h"

namespace mero {
namespace {

using Clock = std::chrono::steady_clock;

// Output counts as quiet after this long without a byte.
constexpr int kQuietMs = 20;

// Bytes waiting on the program's side of the terminal, not yet read.
int unread_input(int slave) {
  int count = 0;
  // A failing ioctl counts as nothing unread, so only a report can then clear news_.
  return ioctl(slave, FIONREAD, &count) == 0 ? count : 0;
}

// `replies` without its control strings (ESC P ... ESC \\).
std::string without_control_strings(std::string_view replies) {
  std::string kept;
  while (!replies.empty()) {
    const std::size_t start = replies.find("\x1bP");
    // With no start left, substr(0, npos) keeps the whole rest. "A", a control string and "B" give
    // "AB"; a string without its terminator is dropped along with what follows it.
    kept += replies.substr(0, start);
    if (start == std::string_view::npos) break;
    const std::size_t end = replies.find("\x1b\\", start);
    if (end == std::string_view::npos) break;
    replies.remove_prefix(end + 2);
  }
  return kept;
}

// Drops `replies`' first sequence if it begins with `introducer` and ends with
// `last` (the terminator's last byte).
void drop_first(std::string_view& replies, std::string_view introducer, std::string_view last) {
  if (!replies.starts_with(introducer)) return;
  // The search starts behind the introducer. For ESC [?1;2c the "c" lies at index 6, so 7 bytes
  // go; without a terminator `replies` stays as it was.
  const std::size_t end = replies.find(last, introducer.size());
  if (end != std::string_view::npos) replies.remove_prefix(end + last.size());
}

}  // namespace

// With sized_later only the terminal starts at 0x0, while the emulator has the given size at once.
// Members are built in the order of their declaration, so own_directory_ exists before directory_
// may point to it.
PtySession::PtySession(int rows, int columns, const TempDir* directory, PtyStart start)
    : pty_(start.sized_later ? 0 : rows, start.sized_later ? 0 : columns),
      screen_(rows, columns),
      directory_(directory != nullptr ? directory : &own_directory_),
      answers_(start.answers) {
  screen_.feed(start.terminal_setup);
  // read_output() reads until EAGAIN, and send() must be able to turn to reading when the terminal
  // is full; a blocking master would hang both.
  fcntl(pty_.master(), F_SETFL, fcntl(pty_.master(), F_GETFL) | O_NONBLOCK);
  const int terminal = pty_.slave();
  if (!start.output_processing) {
    termios modes{};
    tcgetattr(terminal, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(terminal, TCSANOW, &modes);
  }
  // Taken after the OPOST change and before the start, so a difference from modes_now() does not
  // come from this setup.
  tcgetattr(terminal, &modes_before_);
  pid_ = start_program({terminal, terminal, terminal, directory_->path(), terminal,
                        std::move(start.arguments), std::move(start.term),
                        std::move(start.environment), report_.program_end(), start.program});
  report_.close_program_end();
}

PtySession::~PtySession() {
  // This runs before the members are destroyed, so the program is gone before its terminal and
  // scratch directory are.
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void PtySession::send(std::string_view bytes) {
  expect_news();
  const auto deadline = Clock::now() + kWaitLimit;
  while (!bytes.empty() && Clock::now() < deadline) {
    const ssize_t put = write(pty_.master(), bytes.data(), bytes.size());
    // A short write leaves the rest in `bytes`. EAGAIN means the terminal is full until the
    // program reads, so it leads to another try and not to a failure.
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno != EINTR && errno != EAGAIN) {
      ADD_FAILURE() << "cannot type at the terminal: " << std::strerror(errno);
      return;
    } else {
      read_output();  // the program may be waiting for us to read before it reads on
    }
  }
  if (!bytes.empty()) ADD_FAILURE() << "the program stopped taking keys";
}

bool PtySession::type(std::string_view keys) {
  send(keys);
  const bool waits = wait_until_idle();
  EXPECT_TRUE(waits) << "the program ended (" << state() << ") after " << visible(keys) << "\n"
                     << screen_.dump();
  return waits;
}

std::string PtySession::state() {
  std::ostringstream said;
  if (check_ended()) {
    said << status_;
  } else {
    report_.read();
    const char wait = report_.wait();
    said << "still running, process state " << process_state(pid_) << ", last reported wait '"
         << (wait == '\0' ? '-' : wait) << "'";
  }
  return said.str();
}

bool PtySession::type_swiftly(std::string_view keys) {
  send(keys);
  const auto deadline = Clock::now() + kWaitLimit;
  while (Clock::now() < deadline) {
    // nothing_on_its_way() comes first because it takes the reports that wait() then judges. Only
    // 'k' counts: a program waiting for a file or for room on its output is not ready for the next
    // key.
    if (nothing_on_its_way() && report_.wait() == 'k') return true;
    read_output(1);
    if (check_ended()) {
      read_until_quiet();
      ADD_FAILURE() << "the program ended (" << state() << ") after " << visible(keys) << "\n"
                    << screen_.dump();
      return false;
    }
  }
  ADD_FAILURE() << "the program did not take " << visible(keys) << " (" << state()
                << "); screen:\n" << screen_.dump();
  return false;
}

bool PtySession::wait_until_idle() {
  const auto deadline = Clock::now() + kWaitLimit;
  while (Clock::now() < deadline) {
    // Waiting through a whole quiet interval, with nothing typed on its way:
    // what the program wrote before its wait began has then arrived.
    const bool waited_before = nothing_on_its_way() && report_.wait() != '\0';
    // Any output starts the round over, and waited_before is then worked out afresh.
    if (read_output()) continue;
    if (check_ended()) {
      read_until_quiet();
      // Said whether or not the test expects the end: a failure that follows
      // can then be read, also when it was seen only once in a busy run.
      std::cerr << "[pty session] the program ended before it waited for input: " << status_
                << "\n";
      return false;
    }
    // A report during the interval means the program was active in it, even if it waits again by
    // now, so another round is needed. news_ is already false when waited_before holds, so taking
    // the report here loses nothing.
    if (waited_before && !report_.read() && nothing_on_its_way()) return true;
  }
  ADD_FAILURE() << "the program neither waited for input nor ended (" << state()
                << "); screen:\n" << screen_.dump();
  return false;
}

ExitStatus PtySession::wait_exit() {
  const auto deadline = Clock::now() + kWaitLimit;
  while (!check_ended()) {
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the program did not end (" << state() << "); screen:\n" << screen_.dump();
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      // Marks the program as reaped, so that neither check_ended() nor the destructor waits for it
      // again.
      ended_ = true;
      status_ = ExitStatus{-1, SIGKILL, true};
      return status_;
    }
    // Paces the loop and keeps room in the terminal for a program that still writes before it
    // ends.
    read_output();
  }
  read_until_quiet();
  return status_;
}

void PtySession::signal(int signal) {
  // After reaping, the pid may belong to another process.
  if (ended_) return;
  expect_news();
  kill(pid_, signal);
}

void PtySession::resize(int rows, int columns) {
  winsize window{};
  ioctl(pty_.slave(), TIOCGWINSZ, &window);
  // An unchanged size brings no SIGWINCH and so perhaps no report; setting news_ for it could keep
  // wait_until_idle() waiting up to its limit.
  const bool changed = window.ws_row != rows || window.ws_col != columns;
  window.ws_row = static_cast<unsigned short>(rows);
  window.ws_col = static_cast<unsigned short>(columns);
  // The kernel signals only a size that changed.
  if (changed && !ended_) expect_news();
  EXPECT_EQ(ioctl(pty_.slave(), TIOCSWINSZ, &window), 0) << std::strerror(errno);
  // No output is read between the ioctl and this call, so the emulator has the new size before it
  // renders the redraw.
  screen_.resize(rows, columns);
}

char PtySession::reported_wait() {
  report_.read();
  return report_.wait();
}

bool PtySession::sleeps_in(char wait) { return mero::sleeps_in(report_, pid_, wait); }

// Typed bytes may still be on their way to the program's side, where the
// program cannot see them yet: they count as arrived once they are there or
// the program has reported since.
bool PtySession::nothing_on_its_way() {
  // After send("a") a first look may find 1 byte unread: it has arrived, so news_ falls, but the
  // result is false until it is read. If the program read it before any look, only its report
  // clears news_.
  const int unread = unread_input(pty_.slave());
  if (report_.read() || unread > 0) news_ = false;
  return !news_ && unread == 0;
}

void PtySession::expect_news() {
  // Must run before the bytes or the signal go out: a report sent in response would otherwise be
  // swallowed here, leaving news_ set.
  report_.read();
  news_ = true;
}

termios PtySession::modes_now() const {
  termios modes{};
  tcgetattr(pty_.slave(), &modes);
  return modes;
}

bool PtySession::read_output(int wait_ms) {
  pollfd fd{pty_.master(), POLLIN, 0};
  if (poll(&fd, 1, wait_ms < 0 ? kQuietMs : wait_ms) <= 0 || (fd.revents & POLLIN) == 0) return false;
  char buffer[4096];
  bool any = false;
  for (;;) {
    const ssize_t got = read(pty_.master(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::string_view bytes(buffer, static_cast<std::size_t>(got));
    output_.append(bytes);
    screen_.feed(bytes);
    any = true;
  }
  if (any) answer();
  return any;
}

void PtySession::answer() {
  const std::string_view replies = std::string_view(screen_.replies()).substr(answered_);
  // Moves on even when the answer is withheld, so no reply is looked at twice.
  answered_ = screen_.replies().size();
  std::string bytes;
  switch (answers_) {
    case Answers::AsTheEmulator: bytes = replies; break;
    case Answers::DeviceAttributesOnly: bytes = without_control_strings(replies); break;
    case Answers::Nothing: break;
  }
  if (!bytes.empty()) expect_news();
  std::string_view left = bytes;
  while (!left.empty()) {
    const ssize_t put = write(pty_.master(), left.data(), left.size());
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (put <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::string PtySession::other_replies() const {
  std::string_view replies = screen_.replies();
  // The order matters: the control string is dropped first, then the device attributes. Works on
  // what the emulator replied, whether or not it was sent on.
  drop_first(replies, "\x1bP", "\x1b\\");
  drop_first(replies, "\x1b[?", "c");
  return std::string(replies);
}

bool PtySession::check_ended() {
  if (ended_) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  ended_ = true;
  status_ = ExitStatus::from_wait_status(status);
  return true;
}

void PtySession::read_until_quiet() {
  const auto deadline = Clock::now() + kWaitLimit;
  while (read_output() && Clock::now() < deadline) {
  }
}

void answer_up_to_the_passphrase(PtySession& session) {
  EXPECT_TRUE(session.wait_until_idle()) << "no first question";
  for (const char* answer : {"1\r", "n\r", "hello\r"}) {
    if (!session.type(answer)) return;
  }
}

}  // namespace mero

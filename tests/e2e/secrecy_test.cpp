// The passphrase and passkey in a running mero: once the transform has run,
// its memory holds no piece of them, and nothing outside can take them from
// it (no core file, its /proc files closed to its own user). A decoded text
// is left only where the screen shows it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/transform.h"
#include "support/memory_scan.h"
#include "support/pipe.h"
#include "support/process_probe.h"
#include "support/pty_session.h"
#include "support/run_program.h"
#include "support/sanitizer.h"
#include "support/wait_until.h"

namespace mero {
namespace {

// Mixed case, so that the typed and the lower-cased passphrase differ.
constexpr std::string_view kPassphrase = "Correct Horse BatteryStaple";
// 24 digits, without the runs of 0s that hex numbers in memory are full of.
constexpr std::string_view kPasskey = "110101101101011011010110";
constexpr std::string_view kSaveQuestion = "Save to file? Y/N";

// Every run of 6 bytes of `secret`.
std::vector<std::string> pieces_of(std::string_view secret) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at + 6 <= secret.size(); ++at) pieces.emplace_back(secret.substr(at, 6));
  return pieces;
}

std::string lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// mero is not dumpable: its memory is closed even to its own user.
constexpr const char* kMemoryHidden =
    "only root may read the memory of a program that is not dumpable";

// Where pieces of the secrets are found in the memory of `pid`, one line per
// find; empty when none. Sets `readable` to false when the memory cannot be read.
std::string secret_pieces_in_memory(pid_t pid, bool& readable) {
  std::vector<std::string> pieces = pieces_of(kPassphrase);
  for (const std::string& piece : pieces_of(lower(kPassphrase))) pieces.push_back(piece);
  for (const std::string& piece : pieces_of(kPasskey)) pieces.push_back(piece);
  return describe(find_in_memory(pid, pieces, readable));
}

// At "Save to file? Y/N", after the transform, whichever way the secrets came.
TEST(Secrecy, NoPieceOfTheSecretsIsLeftInMemoryAfterTheTransform) {
  const std::string passphrase(kPassphrase);
  const std::string passkey(kPasskey);
  const struct {
    const char* name;
    std::vector<std::string> batches;
  } cases[] = {
      {"encode", {"1\rn\rMeet me at noon.\r", passphrase + "\r", passkey + "\r"}},
      {"decode", {"2\rn\rA1AJrQUGz64@NNSa\r", passphrase + "\r", passkey + "\r"}},
      {"typed one key at a time, with edits", {"1\rn\rhello\r"}},
      {"a refused passkey first", {"1\rn\rhello\r", passphrase + "\r", passkey + "2\r",
                                   passkey + "\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(25, 80);
    ASSERT_TRUE(session.wait_until_idle());
    std::vector<std::string> batches = c.batches;
    if (batches.size() == 1) {
      // Insert mode, a wrong character deleted, the line moved about: the
      // line buffer shifts and copies the passphrase as it is edited.
      const std::string half = passphrase.substr(0, 10);
      batches.push_back(half + "X\x7f" + "\x1b[H\x1b[2~" + "#\x1b[3~\x1b[F" +
                        passphrase.substr(10) + "\r");
      for (const char c : passkey) batches.emplace_back(1, c);
      batches.emplace_back("\r");
    }
    for (const std::string& keys : batches) {
      session.send(keys);
      ASSERT_TRUE(session.wait_until_idle()) << session.screen().dump();
    }
    ASSERT_EQ(session.screen().row_trimmed(3), kSaveQuestion) << session.screen().dump();

    bool readable = false;
    const std::string found = secret_pieces_in_memory(session.pid(), readable);
    if (!readable) GTEST_SKIP() << kMemoryHidden;
    EXPECT_EQ(found, "");
  }
}

// The same with the secrets coming through a pipe, as from a script.
TEST(Secrecy, NoPieceOfTheSecretsIsLeftWhenTheyCameThroughAPipe) {
  TempDir directory;
  Pipe input;
  Pipe output;
  ChildSetup setup;
  setup.input = input.read_end();
  setup.output = output.write_end();
  setup.errors = output.write_end();
  setup.directory = directory.path();
  WaitReport waits;
  setup.wait_report = waits.program_end();
  const pid_t pid = start_program(setup);
  waits.close_program_end();
  input.close_read_end();
  output.close_write_end();
  const std::string lines =
      "1\nn\nMeet me at noon.\n" + std::string(kPassphrase) + "\n" + std::string(kPasskey) + "\n";
  input.write(lines);

  // At the save question once the program waits for its answer.
  std::string shown;
  const bool waiting = wait_until([&] {
    pollfd ready{output.read_end(), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
      char bytes[512];
      const ssize_t count = read(output.read_end(), bytes, sizeof bytes);
      if (count > 0) shown.append(bytes, static_cast<std::size_t>(count));
    }
    waits.read();
    return waits.wait() == 'k' && shown.find(kSaveQuestion) != std::string::npos;
  });
  bool readable = false;
  const std::string found = waiting ? secret_pieces_in_memory(pid, readable) : "";
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  input.close_write_end();
  output.close_read_end();
  ASSERT_TRUE(waiting) << "no wait for the save answer:\n" << shown;
  if (!readable) GTEST_SKIP() << kMemoryHidden;
  EXPECT_EQ(found, "");
}

// Where a decoded text lies in the memory of `program` at the key wait that
// ends the run: whole, and in pieces of ten bytes that no whole copy holds.
struct Copies {
  std::vector<MemoryFind> whole;
  std::vector<MemoryFind> stray_pieces;
  bool readable = false;
  std::size_t places() const { return whole.size() + stray_pieces.size(); }
  std::string where() const { return describe(whole) + describe(stray_pieces); }
};

Copies copies_at_the_last_key_wait(const char* program, const std::string& plaintext) {
  const std::string encoded =
      encode_text(Text(plaintext), Text(kPassphrase), Text(kPasskey)).str();
  PtySession session(25, 80, nullptr, {.program = program});
  EXPECT_TRUE(session.wait_until_idle());
  for (const std::string& keys : {std::string("2\rn\r"), encoded + "\r",
                                  std::string(kPassphrase) + "\r", std::string(kPasskey) + "\r",
                                  std::string("n\r")}) {
    session.send(keys);
    EXPECT_TRUE(session.wait_until_idle()) << session.screen().dump();
  }
  EXPECT_EQ(session.screen().row_trimmed(1), plaintext) << session.screen().dump();
  EXPECT_EQ(session.screen().row_trimmed(5), "Press any key to continue...");

  std::vector<std::string> needles = {plaintext};
  for (std::size_t at = 0; at + 10 <= plaintext.size(); ++at) {
    needles.push_back(plaintext.substr(at, 10));
  }
  Copies copies;
  std::vector<MemoryFind> finds = find_in_memory(session.pid(), needles, copies.readable);
  for (const MemoryFind& find : finds) {
    if (find.needle == plaintext) copies.whole.push_back(find);
  }
  for (MemoryFind& find : finds) {
    const bool in_a_whole_copy =
        std::any_of(copies.whole.begin(), copies.whole.end(), [&](const MemoryFind& whole) {
          return find.address >= whole.address &&
                 find.address + find.needle.size() <= whole.address + plaintext.size();
        });
    if (!in_a_whole_copy) copies.stray_pieces.push_back(std::move(find));
  }
  return copies;
}

// At the key wait that ends a decode, the plaintext is only where the screen
// needs it: the console's grid and the renderer's copy of the terminal. A
// build that wipes nothing shows the copies the wiping takes away.
TEST(Secrecy, ADecodedTextIsOnlyWhereTheScreenNeedsIt) {
  const std::string plaintext = "Meet me by the old mill at noon and bring the maps";
  const Copies wiped = copies_at_the_last_key_wait(MERO_BINARY, plaintext);
  if (!wiped.readable) GTEST_SKIP() << kMemoryHidden;
  const Copies unwiped = copies_at_the_last_key_wait(MERO_UNWIPED_BINARY, plaintext);
  EXPECT_LE(wiped.whole.size(), 2u) << wiped.where();
  EXPECT_EQ(describe(wiped.stray_pieces), "");
  EXPECT_GT(unwiped.places(), wiped.places())
      << "wiped:\n" << wiped.where() << "unwiped:\n" << unwiped.where();
}

// A secret shorter than the room a string keeps inside itself is held in
// locked memory too, never in a string on the stack: at the passkey
// question the short passphrase, typed and lower-cased, is held only in
// locked pages.
TEST(Secrecy, AShortSecretIsHeldInLockedMemoryOnly) {
  // The sanitizer's allocator hands out its own pages, which mlock leaves be.
  if (kSanitized) GTEST_SKIP() << "a sanitizer build locks no memory";
  constexpr std::string_view kShort = "Short Words";
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  session.send("1\rn\rhello\r" + std::string(kShort) + "\r");
  ASSERT_TRUE(session.wait_until_idle());
  ASSERT_EQ(session.screen().row_trimmed(3), "Assign a 6 digit passkey consisting of 1s and 0s.")
      << session.screen().dump();
  bool readable = false;
  const auto finds =
      find_in_memory(session.pid(), {std::string(kShort), lower(kShort)}, readable);
  if (!readable) GTEST_SKIP() << kMemoryHidden;
  EXPECT_FALSE(finds.empty()) << "the passphrase is not held";
  for (const MemoryFind& find : finds) {
    bool known = false;
    const bool locked = page_locked(session.pid(), find.address, known);
    if (!known) GTEST_SKIP() << "the system does not tell which pages are locked";
    EXPECT_TRUE(locked) << describe({find});
  }
}

// A line cleared with Esc leaves no copy behind: not in the editor's draft
// of the last group typed, not in what it last drew.
TEST(Secrecy, ALineClearedWithEscIsNowhereInMemory) {
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  session.send("1\rn\rhello\r" + std::string(kPassphrase));
  ASSERT_TRUE(session.wait_until_idle());
  session.send("\x1b");  // Esc: the line is cleared
  ASSERT_TRUE(session.wait_until_idle());
  session.send("Other words");
  ASSERT_TRUE(session.wait_until_idle());
  ASSERT_EQ(session.screen().row_trimmed(2), "***********") << session.screen().dump();
  bool readable = false;
  const std::string found = secret_pieces_in_memory(session.pid(), readable);
  if (!readable) GTEST_SKIP() << kMemoryHidden;
  EXPECT_EQ(found, "");
}

// The memory scan finds what it looks for: while the passphrase is being
// typed it is in the line, in the clear.
TEST(Secrecy, TheMemoryScanFindsALineBeingTyped) {
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  session.send("1\rn\rhello\r" + std::string(kPassphrase));
  ASSERT_TRUE(session.wait_until_idle());
  bool readable = false;
  const std::string found = secret_pieces_in_memory(session.pid(), readable);
  if (!readable) GTEST_SKIP() << kMemoryHidden;
  EXPECT_NE(found.find("\"Correc\""), std::string::npos) << found;
}

// The user that a root test runs the program as: with root itself every
// /proc file belongs to root anyway.
constexpr uid_t kOrdinaryUser = 65534;

std::string first_line_with(const std::string& path, std::string_view start) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return {};
}

// Becomes the ordinary user when root; false when that fails.
bool become_ordinary_user() {
  return getuid() != 0 || (setgid(kOrdinaryUser) == 0 && setuid(kOrdinaryUser) == 0);
}

// A copy of the program in `directory` that the ordinary user may run: the
// build itself may sit in a folder only its owner can enter. Empty, with
// `why` said, when that user cannot reach the copy either.
std::string program_for_ordinary_user(const TempDir& directory, std::string& why) {
  const std::string copy = directory.file("mero");
  std::error_code error;
  std::filesystem::copy_file(MERO_BINARY, copy, error);
  if (error || chmod(copy.c_str(), 0755) != 0) {
    why = "cannot copy the program to " + copy + ": " + error.message();
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) _exit(!become_ordinary_user() ? 2 : access(copy.c_str(), X_OK) != 0 ? 3 : 0);
  int status = 0;
  waitpid(pid, &status, 0);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
  if (code == 2) why = "cannot become user " + std::to_string(kOrdinaryUser);
  if (code == 3) {
    why = "user " + std::to_string(kOrdinaryUser) + " cannot reach " + directory.path() +
          " (TMPDIR should be a folder every user may enter)";
  }
  return code == 0 ? copy : std::string();
}

// Starts `program` as an ordinary user in `directory`, its core limit
// unlimited (as after `ulimit -c unlimited`), standard input the pipe
// `input`, standard output the pipe `output`.
pid_t start_as_ordinary_user(const std::string& program, const TempDir& directory, int input,
                             int output) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
  if (setrlimit(RLIMIT_CORE, &unlimited) != 0) {
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CORE, &limit);
  }
  if (!become_ordinary_user()) _exit(126);
  dup2(input, 0);
  dup2(output, 1);
  dup2(output, 2);
  if (chdir(directory.path().c_str()) != 0) _exit(126);
  execl(program.c_str(), "mero", static_cast<char*>(nullptr));
  _exit(127);
}

// Reads from `fd` until `wanted` has come; false at the end of the stream or
// after a generous limit.
bool read_until(int fd, std::string_view wanted, std::string& got) {
  for (int waits = 0; waits < 100 && got.find(wanted) == std::string::npos; ++waits) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char bytes[512];
    const ssize_t count = read(fd, bytes, sizeof bytes);
    if (count <= 0) return false;
    got.append(bytes, static_cast<std::size_t>(count));
  }
  return got.find(wanted) != std::string::npos;
}

TEST(Secrecy, NotDumpableMemoryLockedAndNoCoreFileOnSIGABRT) {
  TempDir directory;
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  std::string why;
  const std::string program = program_for_ordinary_user(directory, why);
  if (program.empty()) GTEST_SKIP() << why;
  Pipe input;
  Pipe output;
  const pid_t pid =
      start_as_ordinary_user(program, directory, input.read_end(), output.write_end());
  input.close_read_end();
  output.close_write_end();

  std::string shown;
  EXPECT_TRUE(read_until(output.read_end(), "Do you want to encode(1) or decode(2)?", shown)) << shown;
  const std::string proc = "/proc/" + std::to_string(pid);
  const uid_t user = getuid() == 0 ? kOrdinaryUser : getuid();
  // The program runs as that user, yet its /proc files are root's.
  EXPECT_NE(first_line_with(proc + "/status", "Uid:").find(std::to_string(user)),
            std::string::npos);
  struct stat status_file {};
  ASSERT_EQ(stat((proc + "/status").c_str(), &status_file), 0);
  EXPECT_EQ(status_file.st_uid, 0u) << "the program is dumpable";
  std::istringstream core_limit(first_line_with(proc + "/limits", "Max core file size"));
  std::string word, soft, hard;
  core_limit >> word >> word >> word >> word >> soft >> hard;
  EXPECT_EQ(soft, "0");
  EXPECT_EQ(hard, "0");
  // The line buffer, taken before the first question, is locked where the
  // limit allows it (not in a sanitizer build: there mlock does nothing).
  std::istringstream lock_limit(first_line_with(proc + "/limits", "Max locked memory"));
  lock_limit >> word >> word >> word >> soft;
  std::istringstream locked_now(first_line_with(proc + "/status", "VmLck:"));
  long locked_kb = 0;
  locked_now >> word >> locked_kb;
  if (soft != "0" && !kSanitized) {
    EXPECT_GT(locked_kb, 0) << "nothing locked under a limit of " << soft;
  }

  ASSERT_EQ(kill(pid, SIGABRT), 0);
  int wait_status = 0;
  ASSERT_EQ(waitpid(pid, &wait_status, 0), pid);
  input.close_write_end();
  output.close_read_end();
  ASSERT_TRUE(WIFSIGNALED(wait_status));
  EXPECT_EQ(WTERMSIG(wait_status), SIGABRT);
  EXPECT_FALSE(WCOREDUMP(wait_status));
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("core", 0), std::string::npos)
        << entry.path();
  }
}

// The core limit of this test process for as long as the object lives; the
// programs it starts inherit it.
class CoreLimit {
 public:
  explicit CoreLimit(rlim_t soft) {
    getrlimit(RLIMIT_CORE, &saved_);
    rlimit raised = saved_;
    raised.rlim_cur = std::min(soft, saved_.rlim_max);
    setrlimit(RLIMIT_CORE, &raised);
  }
  ~CoreLimit() { setrlimit(RLIMIT_CORE, &saved_); }
  CoreLimit(const CoreLimit&) = delete;
  CoreLimit& operator=(const CoreLimit&) = delete;

 private:
  rlimit saved_{};
};

// An abort in the middle of typing the passphrase, at a terminal, under
// `ulimit -c unlimited`: the terminal is given back and no core is written.
TEST(Secrecy, AbortAtATerminalWritesNoCoreAndRestoresTheTerminal) {
  const CoreLimit unlimited(RLIM_INFINITY);
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  for (const char* keys : {"1\r", "n\r", "hello\r", "Correct Hor"}) {
    session.send(keys);
    ASSERT_TRUE(session.wait_until_idle()) << session.screen().dump();
  }
  session.signal(SIGABRT);
  EXPECT_EQ(session.wait_exit(), ExitStatus::killed_by(SIGABRT));
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()))
      << describe_terminal_modes(session.modes_now());
  for (const auto& entry : std::filesystem::directory_iterator(session.directory().path())) {
    EXPECT_EQ(entry.path().filename().string().rfind("core", 0), std::string::npos)
        << entry.path();
  }
}

}  // namespace
}  // namespace mero

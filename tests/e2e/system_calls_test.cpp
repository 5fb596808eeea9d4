// The system calls a typed key costs, counted by strace while a user types
// at the text question one key at a time: one wait for the key, and no
// memory taken or locked for it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"
#include "support/run_program.h"
#include "support/sanitizer.h"

namespace mero {
namespace {

// The installed strace, or null.
const char* strace_program() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return nullptr;
}

// Whether strace may trace a child here (a container may forbid ptrace).
bool strace_runs(const char* strace) {
  const std::string command = std::string(strace) + " -f -o /dev/null /bin/true >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The name of the call a line of `strace -f` output shows ("PID name(...) = ...");
// empty for a line that shows none, such as a signal or a resumed call.
std::string call_name(std::string_view line) {
  const std::size_t start = line.find_first_not_of("0123456789 ");
  if (start == std::string_view::npos) return "";
  const std::size_t open = line.find('(', start);
  if (open == std::string_view::npos) return "";
  const std::string_view name = line.substr(start, open - start);
  for (char c : name) {
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "";
  }
  return std::string(name);
}

// The byte count a read of the keyboard (descriptor 0) took in a line of
// `strace -f` output, or -1 for any other line. Counts, not the bytes: the
// bytes are hidden from strace where the program keeps its memory closed to
// its user's other programs (not dumpable), and strace runs as that user.
int keyboard_read(std::string_view line) {
  const std::size_t start = line.find_first_not_of("0123456789 ");
  if (start == std::string_view::npos || line.substr(start, 8) != "read(0, ") return -1;
  const std::size_t equals = line.rfind(" = ");
  if (equals == std::string_view::npos) return -1;
  const std::string count(line.substr(equals + 3));
  return std::atoi(count.c_str());
}

// How often each call was made in `trace` between the last keyboard read of
// `first_count` bytes (a marker typed at once) and the next of `end_count`.
std::map<std::string, int> calls_between(const std::string& trace, int first_count,
                                         int end_count) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::map<std::string, int> calls;
  std::size_t first = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int count = keyboard_read(lines[i]);
    if (count == first_count) first = i;
    if (count != end_count || first == lines.size()) continue;
    for (std::size_t k = first + 1; k < i; ++k) {
      if (const std::string name = call_name(lines[k]); !name.empty()) ++calls[name];
    }
    return calls;
  }
  return calls;
}

std::string describe(const std::map<std::string, int>& calls) {
  std::string all;
  for (const auto& [name, count] : calls) all += name + " " + std::to_string(count) + "\n";
  return all;
}

TEST(SystemCalls, ATypedKeyWaitsOnceAndTakesNoMemory) {
  const char* strace = strace_program();
  if (strace == nullptr || !strace_runs(strace)) GTEST_SKIP() << "strace cannot run here";
  const TempDir traces;
  const std::string trace_file = traces.file("trace");
  PtyStart start;
  start.program = strace;
  start.arguments = {"-f", "-qq", "-o", trace_file, MERO_BINARY};
  // The leak check at the end traces the program itself, which a traced
  // program cannot.
  if (kSanitized) start.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  PtySession session(25, 80, nullptr, start);
  ASSERT_TRUE(session.wait_until_idle());
  ASSERT_TRUE(session.type("1\rn\r"));

  // A marker typed at once first, then a typist's keys, one at a time:
  // letters, and Backspaces that take them back; then another marker. The
  // markers are known in the trace by their lengths, every key between
  // them being one byte.
  ASSERT_TRUE(session.type_swiftly("QQQQQQQQQ"));
  const int rounds = 15;
  const int keys = rounds * 20;
  for (int round = 0; round < rounds; ++round) {
    for (char letter = 'a'; letter < 'k'; ++letter) {
      ASSERT_TRUE(session.type_swiftly(std::string(1, letter)));
    }
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(session.type_swiftly("\x7f"));
  }
  ASSERT_TRUE(session.type_swiftly("ZZZZZZ"));
  ASSERT_TRUE(session.type("\r"));
  ASSERT_TRUE(session.type("secret\r1\rn\r"));
  session.send("z");
  ASSERT_EQ(session.wait_exit(), ExitStatus::exited(0));

  const auto calls = calls_between(traces.read("trace"), 9, 6);
  ASSERT_FALSE(calls.empty()) << "the typed keys are not in the trace";
  const auto reads = calls.find("read");
  EXPECT_EQ(reads == calls.end() ? 0 : reads->second, keys) << "every key read on its own:\n"
                                                             << describe(calls);
  // What a key needs: the wait for it, its read, the write that shows it. A
  // second poll that finds nothing more, or memory taken from or locked by
  // the system, is a call too many. (sendto is the wait report's, which only
  // the tests switch on; strace names it send on i386, whose C library sends
  // through socketcall.)
  for (const auto& [call, count] : calls) {
    if (call == "sendto" || call == "send") continue;
    const bool needed = call == "poll" || call == "ppoll" || call == "read" || call == "write";
    EXPECT_TRUE(needed && count <= keys + 2) << call << " " << count << " times, for " << keys
                                             << " keys; every call:\n" << describe(calls);
  }
}

}  // namespace
}  // namespace mero

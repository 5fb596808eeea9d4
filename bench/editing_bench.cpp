// Measures what mero sends to its terminal and what it costs while a line is
// edited, next to GNU readline (bash's `read -e`) doing the same edits under
// the same prompt (mero's question, the line below it), both run in a
// pseudo-terminal with TERM=xterm, in the same run:
// - bytes and write() calls per key at 80x25, against the fewest bytes any
//   program could send for the edit (each limit is derived at its row);
// - user-space instructions per key, counted exactly by valgrind's callgrind
//   (a long run of keys less a short one, so that the start and the end
//   weigh nothing), beside the CPU time per key of the same keys, at 80x25
//   and 500x200;
// - CPU time per key (the scheduler's count in /proc/<pid>/schedstat, while
//   the program runs) at 80x25, 250x70 and 500x200;
// - mero alone: the CPU from the passkey's Enter to a result screen of 32765
//   characters, and of the repaint after a resize, at 80x25 and 500x200;
// - the system calls per key (under strace), and the time from start to the
//   first screen, waiting for a key.
// Every row says whether mero is at or below its limit and at or below
// readline, and the last line counts the rows: the figures are printed,
// never asserted. Timed figures are medians of several runs; two of them
// differ only when the difference exceeds the runs' spread, else they tie.
//
// Each program runs on its own terminal; after every key the bench waits
// until the program has read it, written all it had to say and is blocked
// waiting for the next key. The write() calls and bytes are the program's own
// (read from /proc/<pid>/io), the bytes also as they reached the terminal.
// After every edit libvterm reads back all a program sent, and the whole
// screen and the cursor must be the expected ones: the screen at the start
// of the line with the edited line laid over it (or the dialogue's result
// screen); the run fails otherwise.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/transform.h"
#include "expected_screen.h"
#include "pty_program.h"
#include "support/vterm_screen.h"
#include "text/text.h"

namespace {

using mero::VtermScreen;
using mero::bench::ExpectedScreen;
using mero::bench::Io;
using mero::bench::PtyProgram;
using mero::bench::Size;
using mero::bench::Watch;
using Clock = std::chrono::steady_clock;

// The edits are measured in bytes on the first; the CPU per key on all.
constexpr Size kSizes[] = {{80, 25}, {250, 70}, {500, 200}};
// The instructions, the long lines and the result screen on these two.
constexpr Size kSmall = kSizes[0];
constexpr Size kLarge = kSizes[2];
constexpr int kStartRuns = 30;
// mero's CPU per key on the largest screen may be this many times its CPU
// per key on the smallest.
constexpr double kFlatLimit = 1.2;
// mero's CPU for the result screen at 500x200 may be this many times that
// at 80x25: both show the same 32765 characters, which the larger screen
// holds whole while the smaller one scrolls them through; the work is that
// of the characters, not of the screen's size.
constexpr double kResultLimit = 2.0;

// The two programs, each brought to the start of an empty line to edit.
struct Peer {
  const char* name;
  std::vector<std::string> argv;
  std::string to_the_line;    // the keys that lead there
  std::string home;           // to the start of the line
  std::string end;            // to its end
  std::string insert_mode;    // typed characters then push the rest right
  std::string quit;           // the keys that end the run; none: SIGTERM
};

// mero's question for a text typed at the keyboard; the line is edited on
// the row below it, from column 1.
constexpr std::string_view kQuestion = "Please enter your text to encode (letters, spaces, .!?:')";

Peer mero_peer() {
  // Encode, text typed at the keyboard: the line editor under the question.
  return {"mero", {MERO_BINARY}, "1\rn\r", "\x1b[H", "\x1b[F", "\x1b[2~", ""};
}

Peer readline_peer() {
  // The same question as its prompt, with a line end: the line is edited on
  // the row below it too. Ctrl-A is beginning-of-line in every readline
  // setup; it always inserts.
  return {"readline",
          {"bash", "--norc", "--noprofile", "-c", "read -e -p \"$1\"", "bash",
           std::string(kQuestion) + "\n"},
          "",
          "\x01",
          "\x05",
          "",
          "\r"};
}

constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kBackspace = "\x7f";
constexpr std::string_view kDelete = "\x1b[3~";

std::string sample(std::size_t length, std::size_t from = 0) {
  const std::string_view words = "the quick brown fox jumps over the lazy dog 1234567890 ";
  std::string text;
  while (text.size() < length) text += words[(from + text.size()) % words.size()];
  return text;
}

std::string repeated(std::string_view key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// One edit: keys sent before measuring, then the measured ones (each key on
// its own, or all at once as a paste), and the line that results.
struct Edit {
  const char* name;
  std::function<std::vector<std::string>(const Peer&)> setup;  // bursts
  std::vector<std::string> keys;  // one entry per burst
  std::size_t key_count;
  std::string line;               // the line the screen shows afterwards
  std::size_t cursor;             // and where in it the cursor stands
  double limit;                   // the fewest bytes per key any program could send
};

std::vector<std::string> one_by_one(std::string_view chars) {
  std::vector<std::string> keys;
  for (const char c : chars) keys.emplace_back(1, c);
  return keys;
}

std::vector<std::string> times(std::string_view key, int count) {
  return std::vector<std::string>(static_cast<std::size_t>(count), std::string(key));
}

// The limit counts a glyph as 1 byte, a row shift (CSI @, CSI P) as 3, a
// step left as 1 (BS), and a way down to the start of the next row and back
// as 6: the cursor's place saved and restored (ESC 7, ESC 8) and a LF, which
// reaches the terminal as CR LF (the pseudo-terminal's output processing is
// on, as on every terminal by default).

// Backspace at the end: BS, blank, BS; BS alone where the character was a
// blank already.
double backspace_limit(std::string_view deleted) {
  double bytes = 0;
  for (const char c : deleted) bytes += c == ' ' ? 1 : 3;
  return bytes / static_cast<double>(deleted.size());
}

// Delete with `tail` characters from the cursor to the end: a shift, or,
// for the last one, a blank and BS.
double delete_limit(int tail, int keys) {
  double bytes = 0;
  for (int i = 0; i < keys; ++i) bytes += std::min(3, 2 * (tail - i));
  return bytes / keys;
}

// A long line edited at its start, at 80 columns: from column 1 of the row
// below the question it takes four rows (80, 80, 80 and 5 cells and more).
constexpr std::size_t kLongLine = 245;

// Keys typed at the start of that line, insert mode, each costing: the
// cursor's row shifted with the glyph typed (CSI @ and the glyph, 4); each
// row below reached at its column 1 by a LF (received as CR LF, 2) and
// shifted with the cell carried over its edge (CSI @ and the glyph, 4, or 3
// where that cell is a blank, which the shift opens up anyway), or printed
// whole where it holds fewer cells than that; the cursor's place saved
// before leaving its row and restored at the end (ESC 7, ESC 8: 4).
double long_insert_limit(std::string line, std::string_view typed, std::size_t width) {
  double bytes = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::size_t length = line.size() + 1;
    bytes += 4;
    for (std::size_t r = 1; r * width < length; ++r) {
      const bool blank = line[r * width - 1] == ' ';
      bytes += 2 + static_cast<double>(std::min(blank ? 3 : 4, static_cast<int>(length - r * width)));
    }
    if (length > width) bytes += 4;
    line.insert(i, 1, typed[i]);
  }
  return bytes / static_cast<double>(typed.size());
}

// Deletes at the start of that line, each costing: every row shifted left
// (CSI P, 3), its last cell given the first of the row below where that is
// not a blank (CSI 80 G and the glyph, 6), which leaves the wrap pending;
// each row below reached at its column 1 (from the pending wrap by printing
// its first glyph again and BS, else by a LF received as CR LF: 2), but the
// last, which after a pending wrap is printed on at once where its few cells
// and the blank behind them are fewer than those 2 and 3; back to the
// cursor (ESC 7 and ESC 8, or a position: 4).
double long_delete_limit(std::string line, int keys, std::size_t width) {
  double bytes = 0;
  for (int key = 0; key < keys; ++key) {
    const std::size_t length = line.size() - 1;  // after the key
    bytes += 3;
    bool pending = false;
    for (std::size_t r = 1; r * width < line.size(); ++r) {
      pending = line[r * width] != ' ';
      if (pending) bytes += 6;
      const bool last = (r + 1) * width >= line.size();
      const auto cells = static_cast<double>(std::min(width, length - r * width) + 1);
      if (!last) {
        bytes += 2 + 3;
      } else {
        bytes += pending ? std::min(2.0 + 3, cells) : 2 + std::min(3.0, cells);
      }
    }
    if (line.size() > width) bytes += 4;
    line.erase(0, 1);
  }
  return bytes / keys;
}

// Home and End on a 60-character line in turn: Home is CR (1), End a move
// 60 columns right (CSI 60 C, 5): shorter than any absolute position and
// than printing the line again.
constexpr double kHomeEndLimit = (1 + 5) / 2.0;

std::vector<Edit> edits() {
  const std::string line = sample(60);
  const std::string typed = "XYZXYZXYZX";
  const std::string end_of_line = repeated(kLeft, 10);
  std::vector<Edit> all;
  const auto nothing = [](const Peer&) { return std::vector<std::string>{}; };
  // Each glyph typed at the cursor: 1 byte.
  all.push_back({"typing a 60-character line at its end", nothing,
                 one_by_one(line), 60, line, 60, 1.0});
  // A shift and the glyph: CSI @ X.
  all.push_back({"10 keys at its start, insert mode",
                 [=](const Peer& p) { return std::vector{line, p.home, p.insert_mode}; }, one_by_one(typed),
                 10, typed + line, 10, 4.0});
  all.push_back({"10 keys 10 from its end, insert mode",
                 [=](const Peer& p) { return std::vector{line, end_of_line, p.insert_mode}; },
                 one_by_one(typed), 10, line.substr(0, 50) + typed + line.substr(50), 60, 4.0});
  all.push_back({"10 Backspaces at the end", [=](const Peer&) { return std::vector{line}; },
                 times(kBackspace, 10), 10, line.substr(0, 50), 50,
                 backspace_limit(line.substr(50))});
  // BS and a shift: BS CSI P.
  all.push_back({"10 Backspaces 10 from the end",
                 [=](const Peer&) { return std::vector{line, end_of_line}; },
                 times(kBackspace, 10), 10, line.substr(0, 40) + line.substr(50), 40, 4.0});
  all.push_back({"10 Deletes 10 from the end",
                 [=](const Peer&) { return std::vector{line, end_of_line}; },
                 times(kDelete, 10), 10, line.substr(0, 50), 50, delete_limit(10, 10)});
  // 76 + 10 characters: keys 1 to 4 shift the first row (4 bytes each); the
  // 5th also carries a cell onto the second row, going down and back
  // (4 + 6 + 1); the later ones change the second row too, the cheaper of
  // printing its few cells again and a shift with the cell carried: 2, 3 and
  // 4 cells printed for keys 6 to 8, a shift alone for the blank of key 9, a
  // shift and a glyph for key 10:
  // (4 * 4 + 11 + (10 + 2) + (10 + 3) + (10 + 4) + (10 + 3) + (10 + 4)) / 10.
  const std::string long_line = sample(76, 3);
  all.push_back({"10 keys at the start of 76 (wraps), insert",
                 [=](const Peer& p) { return std::vector{long_line, p.home, p.insert_mode}; },
                 one_by_one(typed), 10, typed + long_line, 10, 9.3});
  const std::string paste = sample(60, 7);
  all.push_back({"paste of 60 characters", nothing, {paste}, 60, paste, 60, 1.0});
  const std::string long_paste = sample(255, 11);
  all.push_back({"paste of 255 characters", nothing, {long_paste}, 255, long_paste, 255, 1.0});
  // No keys of its own: each program's Home and End (keys_of).
  all.push_back({"Home and End in turn", [=](const Peer&) { return std::vector{line}; }, {}, 20,
                 line, 60, kHomeEndLimit});
  const std::string longest = sample(kLongLine, 5);
  all.push_back({"10 keys at the start of 245, insert",
                 [=](const Peer& p) { return std::vector{longest, p.home, p.insert_mode}; },
                 one_by_one(typed), 10, typed + longest, 10,
                 long_insert_limit(longest, typed, static_cast<std::size_t>(kSmall.width))});
  all.push_back({"10 Deletes at the start of 245",
                 [=](const Peer& p) { return std::vector{longest, p.home}; },
                 times(kDelete, 10), 10, longest.substr(10), 0,
                 long_delete_limit(longest, 10, static_cast<std::size_t>(kSmall.width))});
  return all;
}

// The keys of an edit for one program: Home and End are its own.
std::vector<std::string> keys_of(const Edit& edit, const Peer& peer) {
  if (!edit.keys.empty()) return edit.keys;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < edit.key_count; ++i) keys.push_back(i % 2 == 0 ? peer.home : peer.end);
  return keys;
}

struct Figures {
  std::size_t bytes = 0;  // sent for the measured keys
  double bytes_per_key = 0;
  double writes_per_key = 0;
  std::string wrong;      // how the screen differs from the expected one; "" when it does not
};

// A program's terminal as libvterm makes it of what the program sent.
class Terminal {
 public:
  Terminal(const PtyProgram& program, Size size)
      : program_(program), screen_(size.height, size.width) {}
  // Reads what the program has sent since the last look.
  const VtermScreen& now() {
    screen_.feed(std::string_view(program_.output()).substr(fed_));
    fed_ = program_.output().size();
    return screen_;
  }
  void resize(Size size) {
    now();
    screen_.resize(size.height, size.width);
  }

 private:
  const PtyProgram& program_;
  VtermScreen screen_;
  std::size_t fed_ = 0;
};

// Brings a program to the start of its line; it has settled after each key.
// Gives the screen there, the cursor where the line begins.
ExpectedScreen to_the_line(PtyProgram& program, const Peer& peer, Terminal& terminal) {
  program.settle();
  program.start_counting_reads();
  for (const char c : peer.to_the_line) {
    program.send(std::string(1, c));
    program.settle();
  }
  return mero::bench::snapshot(terminal.now());
}

void send_bursts(PtyProgram& program, const std::vector<std::string>& bursts) {
  for (const std::string& burst : bursts) {
    if (burst.empty()) continue;
    program.send(burst);
    program.settle();
  }
}

// The program settles after each burst of keys, measured or not.
Figures measure(const Peer& peer, const Edit& edit) {
  const Size size = kSmall;
  PtyProgram program(peer.argv, size);
  Terminal terminal(program, size);
  const ExpectedScreen start = to_the_line(program, peer, terminal);
  send_bursts(program, edit.setup(peer));
  const std::size_t output_before = program.output().size();
  const Io before = program.settle();
  Io after = before;
  for (const std::string& burst : keys_of(edit, peer)) {
    program.send(burst);
    after = program.settle();
  }
  Figures f;
  const auto keys = static_cast<double>(edit.key_count);
  f.bytes = program.output().size() - output_before;
  f.bytes_per_key = static_cast<double>(f.bytes) / keys;
  f.writes_per_key = static_cast<double>(after.write_calls - before.write_calls) / keys;
  f.wrong = mero::bench::differences(terminal.now(),
                                     mero::bench::with_line(start, edit.line, edit.cursor));
  return f;
}

// The keys of the CPU rows: a 60-character line typed and taken back with
// Backspace, again and again, one key at a time; then typed once more.
constexpr int kCpuRounds = 50;
// Each CPU figure is the median of this many runs, taken in turn over the
// programs and sizes, so that other work on the machine weighs on all alike.
constexpr int kCpuRuns = 9;

std::vector<std::string> typing_keys(int rounds) {
  const std::string line = sample(60);
  std::vector<std::string> keys;
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& key : one_by_one(line)) keys.push_back(key);
    for (const std::string& key : times(kBackspace, 60)) keys.push_back(key);
  }
  return keys;
}

std::vector<std::string> cpu_keys() {
  std::vector<std::string> keys = typing_keys(kCpuRounds);
  for (const std::string& key : one_by_one(sample(60))) keys.push_back(key);
  return keys;
}

struct Cpu {
  double us_per_key = 0;
  std::string wrong;
};

Cpu measure_cpu(const Peer& peer, Size size) {
  PtyProgram program(peer.argv, size);
  Terminal terminal(program, size);
  const ExpectedScreen start = to_the_line(program, peer, terminal);
  const std::vector<std::string> keys = cpu_keys();
  const double before = program.cpu_ns();
  for (const std::string& key : keys) {
    program.send(key);
    program.settle();
  }
  const double after = program.cpu_ns();
  Cpu cpu;
  cpu.us_per_key = (after - before) / 1e3 / static_cast<double>(keys.size());
  cpu.wrong = mero::bench::differences(terminal.now(), mero::bench::with_line(start, sample(60), 60));
  return cpu;
}

// Keys at the start or the end of a line, for the instruction counts: the
// line typed first (the setup), then the keys one at a time; the line they
// leave and the cursor in it.
struct KeyRun {
  const char* name;
  std::function<std::vector<std::string>(const Peer&)> setup;
  std::vector<std::string> keys;  // the long run; the short one is its start
  std::size_t short_count;
  std::string line;
  std::size_t cursor;
};

std::vector<KeyRun> key_runs() {
  const std::string longest = sample(kLongLine, 5);
  std::vector<std::string> at_start;
  for (int i = 0; i < 120; ++i) at_start.insert(at_start.end(), {"X", std::string(kBackspace)});
  return {
      {"typing and erasing at the end of a 60-char line",
       [](const Peer&) { return std::vector<std::string>{}; }, typing_keys(3), 120, "", 0},
      {"typing and erasing at the start of a 245-char line",
       [=](const Peer& p) { return std::vector{longest, p.home, p.insert_mode}; }, at_start, 40,
       longest, 0},
  };
}

// The user-space instructions callgrind counts in a run of the first
// `count` keys of `run`, start and end included.
double instructions(const Peer& peer, Size size, const KeyRun& run, std::size_t count) {
  char path[] = "/tmp/editing_bench.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("no file for callgrind's counts");
  close(fd);
  std::optional<double> total;
  {
    PtyProgram program(peer.argv, size, Watch::Callgrind, path);
    Terminal terminal(program, size);
    const ExpectedScreen start = to_the_line(program, peer, terminal);
    send_bursts(program, run.setup(peer));
    for (std::size_t k = 0; k < count; ++k) {
      program.send(run.keys[k]);
      program.settle();
    }
    if (count == run.keys.size()) {
      const std::string wrong = mero::bench::differences(
          terminal.now(), mero::bench::with_line(start, run.line, run.cursor));
      if (!wrong.empty()) throw std::runtime_error(std::string(peer.name) + ": " + wrong);
    }
    program.end_by(peer.quit);
    total = mero::bench::callgrind_total(path);
  }
  unlink(path);
  if (!total) throw std::runtime_error("callgrind wrote no counts");
  return *total;
}

double instructions_per_key(const Peer& peer, Size size, const KeyRun& run) {
  const double shorter = instructions(peer, size, run, run.short_count);
  const double longer = instructions(peer, size, run, run.keys.size());
  return (longer - shorter) / static_cast<double>(run.keys.size() - run.short_count);
}

// The CPU time per key of the whole long run, without callgrind.
double run_cpu_us(const Peer& peer, Size size, const KeyRun& run) {
  PtyProgram program(peer.argv, size);
  Terminal terminal(program, size);
  const ExpectedScreen start = to_the_line(program, peer, terminal);
  send_bursts(program, run.setup(peer));
  const double before = program.cpu_ns();
  for (const std::string& key : run.keys) {
    program.send(key);
    program.settle();
  }
  const double us = (program.cpu_ns() - before) / 1e3 / static_cast<double>(run.keys.size());
  const std::string wrong = mero::bench::differences(
      terminal.now(), mero::bench::with_line(start, run.line, run.cursor));
  if (!wrong.empty()) throw std::runtime_error(std::string(peer.name) + ": " + wrong);
  return us;
}

// The runs of one measure: their median, and their spread (the distance
// between the lower and the upper quartile), which says how much other work
// on the machine moved them.
struct Runs {
  double median = 0;
  double spread = 0;
};

Runs summarize(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  const std::size_t n = runs.size();
  const double median = n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
  return {median, runs[n - 1 - n / 4] - runs[n / 4]};
}

// Two medians differ beyond the machine's noise when the difference exceeds
// the larger of the two spreads: that is about twice the standard error of
// a difference of two medians of runs this many. Anything less is a tie.
double noise(const Runs& a, const Runs& b) { return std::max(a.spread, b.spread); }

// From the start of the program until it waits for a key with its first
// screen drawn, in milliseconds.
double start_up_ms(const Peer& peer) {
  const auto start = Clock::now();
  PtyProgram program(peer.argv, kSmall);
  program.settle();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Runs start_up_runs(const Peer& peer) {
  std::vector<double> runs;
  for (int i = 0; i < kStartRuns; ++i) runs.push_back(start_up_ms(peer));
  return summarize(runs);
}

// The system calls of each kind in a count file of `strace -c`: its rows
// give the calls in the fourth column and the call's name in the last.
std::map<std::string, double> read_counts(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, double> counts;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::vector<std::string> words;
    for (std::string word; row >> word;) words.push_back(word);
    if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos ||
        words.back() == "total") {
      continue;
    }
    counts[words.back()] = std::stod(words[3]);
  }
  return counts;
}

// The system calls of `keys` of the CPU rows at 80x25, under strace.
std::map<std::string, double> traced_counts(const Peer& peer, std::size_t keys) {
  char path[] = "/tmp/editing_bench.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("no file for strace's counts");
  close(fd);
  std::map<std::string, double> counts;
  {
    PtyProgram program(peer.argv, kSmall, Watch::Strace, path);
    Terminal terminal(program, kSmall);
    to_the_line(program, peer, terminal);
    const std::vector<std::string> all = cpu_keys();
    for (std::size_t k = 0; k < keys; ++k) {
      program.send(all[k]);
      program.settle();
    }
    program.end();
    counts = read_counts(path);
  }
  unlink(path);
  if (counts.empty()) throw std::runtime_error("strace wrote no counts");
  return counts;
}

// The calls per key of each kind: those of a long run less those of a short
// one, so that the start and the end weigh nothing.
constexpr std::size_t kTracedShort = 60;
constexpr std::size_t kTracedLong = 10 * 120 + 60;

std::map<std::string, double> calls_per_key(const Peer& peer) {
  const std::map<std::string, double> shorter = traced_counts(peer, kTracedShort);
  std::map<std::string, double> per_key = traced_counts(peer, kTracedLong);
  for (auto& [name, calls] : per_key) {
    const auto found = shorter.find(name);
    calls = (calls - (found == shorter.end() ? 0 : found->second)) /
            static_cast<double>(kTracedLong - kTracedShort);
  }
  return per_key;
}

// The total of the calls per key and the kinds that make it, as "poll 1.00,
// read 1.00"; kinds under 0.01 a key are left out of the list.
std::pair<double, std::string> describe(const std::map<std::string, double>& per_key) {
  double total = 0;
  std::string kinds;
  for (const auto& [name, calls] : per_key) {
    total += calls;
    if (calls < 0.01) continue;
    char figure[64];
    std::snprintf(figure, sizeof figure, "%s%s %.2f", kinds.empty() ? "" : ", ", name.c_str(),
                  calls);
    kinds += figure;
  }
  return {total, kinds};
}

// How mero's figures compare with readline's, row by row, and with the limits.
class Tally {
 public:
  // A tie when the figures differ by no more than `tolerance`.
  const char* against_peer(double mero, double peer, double tolerance = 0) {
    if (mero < peer - tolerance) {
      ++wins_;
      return "below";
    }
    if (mero <= peer + tolerance) {
      ++ties_;
      return "tie";
    }
    ++losses_;
    return "ABOVE";
  }
  const char* against_limit(double mero, double limit) {
    ++limited_;
    if (mero <= limit) {
      ++within_;
      return "yes";
    }
    return "NO";
  }
  void print() const {
    std::printf("summary: mero against readline %d below, %d ties, %d above; at or below its "
                "limit in %d of %d rows\n", wins_, ties_, losses_, within_, limited_);
  }

 private:
  int wins_ = 0;
  int ties_ = 0;
  int losses_ = 0;
  int within_ = 0;
  int limited_ = 0;
};

// The result screen of a 32765-character text, and its repaint after a
// resize: the CPU and the bytes each took, and whether the screen was right.
struct Screenful {
  double result_ms = 0;
  std::size_t result_bytes = 0;
  double repaint_ms = 0;
  std::size_t repaint_bytes = 0;
  std::string wrong;
};

constexpr std::size_t kResultLength = 32765;

// The text to encode, read from a file (a typed line holds 255 characters):
// letters and digits only, which a file's item keeps as they are.
std::string result_text() {
  const std::string symbols = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string text;
  for (std::size_t i = 0; i < kResultLength; ++i) text += symbols[(i * 7 + i / 61) % symbols.size()];
  return text;
}

Screenful measure_result(const Peer& mero, Size size, const std::string& folder) {
  PtyProgram program(mero.argv, size, Watch::Plain, {}, folder);
  Terminal terminal(program, size);
  program.settle();
  program.start_counting_reads();
  // Encode, from the file T.TXT in the program's folder.
  for (const std::string& burst :
       {std::string("1\r"), std::string("y\r"), std::string("T.TXT\r"), std::string("secret\r"),
        std::string("1")}) {
    program.send(burst);
    program.settle();
  }
  const std::string text = result_text();
  const std::string result =
      mero::encode_text(mero::Text(text), mero::Text("secret"), mero::Text("1")).str();
  Screenful s;
  // From the passkey's Enter to the result screen, waiting for the answer.
  double before = program.cpu_ns();
  std::size_t sent = program.output().size();
  program.send("\r");
  program.settle();
  s.result_ms = (program.cpu_ns() - before) / 1e6;
  s.result_bytes = program.output().size() - sent;
  s.wrong = mero::bench::differences(terminal.now(),
                                     mero::bench::result_screen(size, result, size.width));
  // A column fewer: the console keeps its size and shows what fits.
  const Size narrower{size.width - 1, size.height};
  terminal.resize(narrower);
  before = program.cpu_ns();
  sent = program.output().size();
  program.resize(narrower);
  program.settle();
  s.repaint_ms = (program.cpu_ns() - before) / 1e6;
  s.repaint_bytes = program.output().size() - sent;
  if (s.wrong.empty()) {
    s.wrong = mero::bench::differences(terminal.now(),
                                       mero::bench::result_screen(size, result, narrower.width));
  }
  return s;
}

// The repaint after a resize is the whole screen again; its CPU at 500x200
// may be this many times that at 80x25 for each byte sent.
constexpr double kRepaintLimit = 2.0;
constexpr int kResultRuns = 5;
// The CPU beside the instruction counts: the median of this many runs.
constexpr int kKeyRunCpuRuns = 5;

// The system calls per key of both programs, for the CPU rows' keys.
void print_calls_per_key(const Peer& mero, const Peer& readline, Tally& tally) {
  std::printf("\nsystem calls per key (strace -f -c: the calls of %zu keys of those rows less "
              "those of %zu), 80x25\n", kTracedLong, kTracedShort);
  try {
    const auto [m, m_kinds] = describe(calls_per_key(mero));
    const auto [r, r_kinds] = describe(calls_per_key(readline));
    std::printf("%-10s %6.2f  %s\n%-10s %6.2f  %s\n", mero.name, m, m_kinds.c_str(),
                readline.name, r, r_kinds.c_str());
    // Counts: a tie only within what the ends of the runs may add.
    std::printf("mero %s readline\n", tally.against_peer(m, r, 0.01));
  } catch (const std::runtime_error& e) {
    std::printf("no counts: %s\n", e.what());
  }
}


// The instructions per key of both programs beside their CPU per key, for
// each key run and size; mero's limit is readline's count.
void print_instructions(const Peer& mero, const Peer& readline, Tally& tally) {
  std::printf("\nuser-space instructions per key (valgrind --tool=callgrind, exact: a long run "
              "less a short one), beside the CPU time per key of the long run (median of %d)\n",
              kKeyRunCpuRuns);
  std::printf("%-44s %7s | %9s %9s | %6s | %7s %7s | %5s %6s\n", "keys", "screen", "mero",
              "readline", "ratio", "mero us", "rl us", "<=lim", "vs rl");
  for (const KeyRun& run : key_runs()) {
    for (const Size size : {kSmall, kLarge}) {
      const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height);
      try {
        const double m = instructions_per_key(mero, size, run);
        const double r = instructions_per_key(readline, size, run);
        std::vector<double> m_cpu;
        std::vector<double> r_cpu;
        for (int i = 0; i < kKeyRunCpuRuns; ++i) {
          m_cpu.push_back(run_cpu_us(mero, size, run));
          r_cpu.push_back(run_cpu_us(readline, size, run));
        }
        // Instructions are counted exactly: the limit is readline's count.
        const char* within = tally.against_limit(m, r);
        const char* peer = tally.against_peer(m, r, 0);
        std::printf("%-44s %7s | %9.0f %9.0f | %6.2f | %7.1f %7.1f | %5s %6s\n", run.name,
                    screen.c_str(), m, r, m / r, summarize(m_cpu).median,
                    summarize(r_cpu).median, within, peer);
      } catch (const std::runtime_error& e) {
        std::printf("%-44s %7s | no counts: %s\n", run.name, screen.c_str(), e.what());
      }
    }
  }
}

// mero's result screen and repaint at both sizes, with their limits.
bool print_result_screens(const Peer& mero, Tally& tally) {
  std::printf("\nmero alone: CPU from the passkey's Enter to the result screen of %zu characters, "
              "and of the repaint after the terminal loses a column, median of %d\n",
              kResultLength, kResultRuns);
  std::printf("%-10s | %10s %9s | %10s %9s %9s\n", "screen", "result ms", "bytes",
              "repaint ms", "bytes", "us/KB");
  char folder[] = "/tmp/editing_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("no folder for the text");
  const std::string file = std::string(folder) + "/T.TXT";
  std::ofstream(file, std::ios::binary) << result_text() << "\r\n";
  bool right = true;
  std::vector<std::pair<Runs, Runs>> figures;  // result ms, repaint us per KB
  for (const Size size : {kSmall, kLarge}) {
    std::vector<double> result_ms;
    std::vector<double> repaint_ms;
    std::vector<double> repaint_per_kb;
    Screenful last;
    for (int i = 0; i < kResultRuns; ++i) {
      last = measure_result(mero, size, folder);
      if (!last.wrong.empty()) {
        std::fprintf(stderr, "editing_bench: result screen %dx%d: %s\n", size.width,
                     size.height, last.wrong.c_str());
        right = false;
      }
      result_ms.push_back(last.result_ms);
      repaint_ms.push_back(last.repaint_ms);
      repaint_per_kb.push_back(last.repaint_ms * 1e3 /
                               (static_cast<double>(last.repaint_bytes) / 1024));
    }
    const Runs result = summarize(result_ms);
    const Runs repaint = summarize(repaint_per_kb);
    figures.emplace_back(result, repaint);
    std::printf("%-10s | %10.2f %9zu | %10.2f %9zu %9.2f\n",
                (std::to_string(size.width) + "x" + std::to_string(size.height)).c_str(),
                result.median, last.result_bytes, summarize(repaint_ms).median,
                last.repaint_bytes, repaint.median);
  }
  unlink(file.c_str());
  rmdir(folder);
  const double result_ratio = figures[1].first.median / figures[0].first.median;
  const double repaint_ratio = figures[1].second.median / figures[0].second.median;
  std::printf("result screen 500x200 / 80x25: %.2f (limit %.1f) %s\n", result_ratio,
              kResultLimit, tally.against_limit(result_ratio, kResultLimit));
  std::printf("repaint per KB sent 500x200 / 80x25: %.2f (limit %.1f) %s\n", repaint_ratio,
              kRepaintLimit, tally.against_limit(repaint_ratio, kRepaintLimit));
  return right;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
  const Peer mero = mero_peer();
  const Peer readline = readline_peer();
  Tally tally;
  bool shown = true;
  const auto check_shown = [&shown](const char* row, const char* name, const std::string& wrong) {
    if (wrong.empty()) return;
    std::fprintf(stderr, "editing_bench: %s: %s: %s\n", row, name, wrong.c_str());
    shown = false;
  };
  std::printf("editing a line in a pseudo-terminal, %dx%d, TERM=xterm: mero against GNU readline"
              " (bash read -e), both under mero's question\n", kSmall.width, kSmall.height);
  std::printf("%-44s %4s | %8s %8s | %8s %8s | %6s | %7s | %5s %6s\n", "", "", "mero", "",
              "readline", "", "ratio", "limit", "mero", "mero");
  std::printf("%-44s %4s | %8s %8s | %8s %8s | %6s | %7s | %5s %6s\n", "edit", "keys", "bytes/k",
              "writes/k", "bytes/k", "writes/k", "bytes", "bytes/k", "<=lim", "vs rl");
  try {
    for (const Edit& edit : edits()) {
      const Figures m = measure(mero, edit);
      const Figures r = measure(readline, edit);
      // Bytes are counted exactly: a tie is the same count.
      const char* limit = tally.against_limit(m.bytes_per_key, edit.limit + 1e-9);
      const char* peer = tally.against_peer(static_cast<double>(m.bytes),
                                            static_cast<double>(r.bytes));
      std::printf("%-44s %4zu | %8.2f %8.3f | %8.2f %8.3f | %6.2f | %7.2f | %5s %6s\n",
                  edit.name, edit.key_count, m.bytes_per_key, m.writes_per_key, r.bytes_per_key,
                  r.writes_per_key, m.bytes_per_key / r.bytes_per_key, edit.limit, limit, peer);
      check_shown(edit.name, mero.name, m.wrong);
      check_shown(edit.name, readline.name, r.wrong);
    }

    print_instructions(mero, readline, tally);

    std::printf("\nCPU time per key (the scheduler's time on a CPU, /proc/<pid>/schedstat), "
                "typing and erasing a 60-character line, %zu keys, median of %d runs, "
                "\xc2\xb1 half their spread\n", cpu_keys().size(), kCpuRuns);
    std::printf("%-44s | %13s | %13s | %6s | %7s | %5s %6s\n", "screen", "mero us", "rl us",
                "ratio", "limit", "<=lim", "vs rl");
    constexpr std::size_t kSizeCount = std::size(kSizes);
    std::array<std::vector<double>, kSizeCount> mero_runs;
    std::array<std::vector<double>, kSizeCount> readline_runs;
    for (int run = 0; run < kCpuRuns; ++run) {
      for (std::size_t i = 0; i < kSizeCount; ++i) {
        for (const auto& [peer, runs] : {std::pair{&mero, &mero_runs[i]},
                                         std::pair{&readline, &readline_runs[i]}}) {
          const Cpu cpu = measure_cpu(*peer, kSizes[i]);
          runs->push_back(cpu.us_per_key);
          check_shown("CPU per key", peer->name, cpu.wrong);
        }
      }
    }
    double smallest = 0;
    for (std::size_t i = 0; i < kSizeCount; ++i) {
      const Size size = kSizes[i];
      const Runs m = summarize(mero_runs[i]);
      const Runs r = summarize(readline_runs[i]);
      if (smallest == 0) smallest = m.median;
      // mero's limit: flat, within kFlatLimit of its own cost on the smallest screen.
      const double limit = kFlatLimit * smallest;
      const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) +
                               " (limit " + std::to_string(kFlatLimit).substr(0, 3) + "x " +
                               std::to_string(kSmall.width) + "x" +
                               std::to_string(kSmall.height) + ")";
      const char* within = tally.against_limit(m.median, limit);
      const char* peer = tally.against_peer(m.median, r.median, noise(m, r));
      std::printf("%-44s | %6.1f \xc2\xb1%5.1f | %6.1f \xc2\xb1%5.1f | %6.2f | %7.1f | %5s %6s\n",
                  name.c_str(), m.median, m.spread / 2, r.median, r.spread / 2,
                  m.median / r.median, limit, within, peer);
    }
    std::printf("(a tie in CPU: the medians differ by no more than the larger spread)\n");

    if (!print_result_screens(mero, tally)) shown = false;

    print_calls_per_key(mero, readline, tally);

    const Runs mero_ms = start_up_runs(mero);
    const Runs readline_ms = start_up_runs(readline);
    std::printf("\nstart-up to the first screen, median of %d runs \xc2\xb1 half their spread: "
                "mero %.2f \xc2\xb1%.2f ms, readline %.2f \xc2\xb1%.2f ms, ratio %.2f, mero %s "
                "readline\n", kStartRuns, mero_ms.median, mero_ms.spread / 2,
                readline_ms.median, readline_ms.spread / 2, mero_ms.median / readline_ms.median,
                tally.against_peer(mero_ms.median, readline_ms.median,
                                   noise(mero_ms, readline_ms)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "editing_bench: %s\n", e.what());
    return 1;
  }
  tally.print();
  return shown ? 0 : 1;
}

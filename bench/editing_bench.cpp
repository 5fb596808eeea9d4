// Measures what mero sends to its terminal per key while a line is edited,
// next to GNU readline (bash's `read -e`) doing the same edits under the same
// prompt (mero's question, the line below it), both run in a pseudo-terminal
// with TERM=xterm: bytes and write() calls per key at 80x25, their ratio, and
// the fewest bytes any program could send for the edit; then the CPU time
// per key (the scheduler's count in /proc/<pid>/schedstat, while the program
// runs) at 80x25, 250x70 and 500x200, the system calls per key (under
// strace), and the time from start to the first screen, waiting for a key.
// Every row says whether mero is at or below its limit and at or below
// readline, and the last line counts the rows: the figures are printed,
// never asserted. Timed figures are medians of several runs; two of them
// differ only when the difference exceeds the runs' spread, else they tie.
//
// Each program runs on its own terminal; after every key the bench waits
// until the program has read it, written all it had to say and is blocked
// waiting for the next key. The write() calls and bytes are the program's own
// (read from /proc/<pid>/io), the bytes also as they reached the terminal.
// Both byte streams are read back by a small terminal model: the run fails
// when a program's screen does not show the edited line.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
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

#include "support/process_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  int width;
  int height;
};
// The edits are measured in bytes on the first; the CPU per key on all.
constexpr Size kSizes[] = {{80, 25}, {250, 70}, {500, 200}};
constexpr int kStartRuns = 30;
// mero's CPU per key on the largest screen may be this many times its CPU
// per key on the smallest.
constexpr double kFlatLimit = 1.2;
// A program that has not settled by then is stuck: the bench fails.
constexpr auto kSettleLimit = std::chrono::seconds(10);

// The program's counts of read and write calls and bytes so far.
struct Io {
  unsigned long long read_bytes = 0;
  unsigned long long write_calls = 0;
  unsigned long long written_bytes = 0;
};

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

// A program on a pseudo-terminal of its own; run under `strace -f -c` when
// given a file for strace's counts, which strace writes once end() has
// ended the program. Every figure is read of the program itself, not of
// strace.
class Program {
 public:
  Program(const std::vector<std::string>& argv, Size terminal,
          const std::string& count_file = {}) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(terminal.height);
    size.ws_col = static_cast<unsigned short>(terminal.width);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::vector<std::string> words;
    if (!count_file.empty()) words = {"strace", "-f", "-c", "-o", count_file, "--"};
    words.insert(words.end(), argv.begin(), argv.end());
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
      execvp(args[0], args.data());
      _exit(127);
    }
    program_ = count_file.empty() ? pid_ : traced_child();
    if (program_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      close(master_);
      close(slave_);
      throw std::runtime_error("strace starts no program");
    }
  }
  ~Program() {
    end();
    close(master_);
    close(slave_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Ends the program, and strace after it.
  void end() {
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

  void send(std::string_view keys) {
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

  // Waits until the program has read every key sent, its output has all
  // arrived, and it is blocked waiting for the next key (seen twice in a
  // row: a key just sent may still be on its way to the program's side).
  // Returns the program's counts at that point.
  Io settle() {
    const auto limit = Clock::now() + kSettleLimit;
    int idle = 0;
    while (idle < 2) {
      drain(idle == 0 ? 1 : 0);
      if (Clock::now() > limit) throw std::runtime_error(argv0() + " does not settle");
      const std::optional<Io> io = read_io(program_);
      if (!io) throw std::runtime_error(argv0() + " has ended");
      int unread = 0;
      ioctl(slave_, FIONREAD, &unread);
      const bool settled = io->read_bytes >= read_base_ + sent_ && unread == 0 &&
                           output_.size() >= io->written_bytes && mero::waits_for_input(program_);
      idle = settled ? idle + 1 : 0;
      if (idle == 2) return *io;
    }
    return {};
  }

  // From here on, keys sent are counted against what the program has read:
  // settled means all of them read.
  void start_counting_reads() {
    read_base_ = read_io(program_).value_or(Io{}).read_bytes;
    sent_ = 0;
  }

  const std::string& output() const { return output_; }

  // The CPU time the program has used so far, user and system, in
  // nanoseconds: the scheduler's own count of its time on a CPU (the first
  // field of /proc/<pid>/schedstat), where the kernel keeps one; otherwise
  // the clock ticks of /proc/<pid>/stat (fields 14 and 15, after the name).
  double cpu_ns() const {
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

 private:
  std::string argv0() const { return "pid " + std::to_string(program_); }

  // The program strace started, once it runs: the child of strace that is
  // no longer strace (strace also forks short-lived children of its own to
  // try the system's tracing); -1 when strace ends first or starts none in
  // time.
  pid_t traced_child() const {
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

  static bool process_gone(pid_t pid) {
    const char state = mero::process_state(pid);
    return state == '?' || state == 'Z' || state == 'X';
  }

  void drain(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;      // the process started: the program, or strace running it
  pid_t program_ = -1;  // the program
  unsigned long long read_base_ = 0;
  std::size_t sent_ = 0;
  std::string output_;
};

// A terminal of the xterm kind, reduced to what the two programs send while
// a line is edited. Anything else is noted as unread, which voids the check.
class TerminalModel {
 public:
  explicit TerminalModel(Size size)
      : width_(size.width),
        height_(size.height),
        bottom_(size.height),
        cells_(static_cast<std::size_t>(size.width * size.height), " ") {}

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = escape(bytes, i + 1);
        continue;
      }
      ++i;
      if (byte == '\a') continue;
      if (byte == '\b') {
        column_ = std::max(column_ - 1, 1);
        wrap_pending_ = false;
      } else if (byte == '\r') {
        column_ = 1;
        wrap_pending_ = false;
      } else if (byte == '\n') {
        line_feed();
      } else if (byte < 0x20 || byte == 0x7f) {
        unread_ = true;
      } else {
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
        put(bytes.substr(i - 1, length));
        i += length - 1;
      }
    }
  }

  bool unread() const { return unread_; }

  // Every row whole, one after another: a line wrapped over rows reads on.
  std::string text() const {
    std::string all;
    for (const std::string& cell : cells_) all += cell;
    return all;
  }

 private:
  std::string& cell(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * width_ + (column - 1))];
  }

  void put(std::string_view glyph) {
    if (wrap_pending_) {
      column_ = 1;
      line_feed();
    }
    cell(row_, column_) = std::string(glyph);
    wrap_pending_ = column_ == width_;
    if (!wrap_pending_) ++column_;
  }

  void line_feed() {
    wrap_pending_ = false;
    if (row_ == bottom_) {
      for (int r = top_; r < bottom_; ++r) {
        for (int c = 1; c <= width_; ++c) cell(r, c) = cell(r + 1, c);
      }
      for (int c = 1; c <= width_; ++c) cell(bottom_, c) = " ";
    } else if (row_ < height_) {
      ++row_;
    }
  }

  // The position just after the sequence that starts at `i` (after ESC).
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i < bytes.size() && bytes[i] == 'D') {
      line_feed();
      return i + 1;
    }
    if (i < bytes.size() && (bytes[i] == '=' || bytes[i] == '>')) return i + 1;  // the keypad
    if (i < bytes.size() && bytes[i] == '7') {  // the cursor's place saved
      saved_row_ = row_;
      saved_column_ = column_;
      return i + 1;
    }
    if (i < bytes.size() && bytes[i] == '8') {  // and restored
      row_ = saved_row_;
      column_ = saved_column_;
      wrap_pending_ = false;
      return i + 1;
    }
    if (i < bytes.size() && bytes[i] == 'P') {
      // A control string (mero's question for the cursor style), up to ST.
      const std::size_t end = bytes.find("\x1b\\", i);
      if (end == std::string_view::npos) {
        unread_ = true;
        return bytes.size();
      }
      return end + 2;
    }
    if (i >= bytes.size() || bytes[i] != '[') {
      unread_ = true;
      return i;
    }
    std::vector<int> params{0};
    std::string others;  // private marks and intermediates
    for (++i; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        params.back() = params.back() * 10 + (c - '0');
      } else if (c == ';') {
        params.push_back(0);
      } else if (c >= 0x20 && c <= 0x3f) {
        others += c;
      } else {
        control(c, params, others);
        return i + 1;
      }
    }
    unread_ = true;
    return i;
  }

  void control(char final, const std::vector<int>& params, const std::string& others) {
    const auto param = [&params](std::size_t n, int fallback) {
      return n < params.size() && params[n] != 0 ? params[n] : fallback;
    };
    wrap_pending_ = false;
    if (others == "?" && (final == 'h' || final == 'l')) return;  // modes: none matter here
    if (others == " " && final == 'q') return;                    // the cursor's shape
    if (!others.empty()) {
      unread_ = true;
      return;
    }
    switch (final) {
      case 'H':
        row_ = std::clamp(param(0, 1), 1, height_);
        column_ = std::clamp(param(1, 1), 1, width_);
        break;
      case 'G': column_ = std::clamp(param(0, 1), 1, width_); break;
      case 'C': column_ = std::min(column_ + param(0, 1), width_); break;
      case 'D': column_ = std::max(column_ - param(0, 1), 1); break;
      case 'A': row_ = std::max(row_ - param(0, 1), 1); break;
      case 'B': row_ = std::min(row_ + param(0, 1), height_); break;
      case 'K': erase_in_row(params[0]); break;
      case 'J': erase_in_screen(params[0]); break;
      case '@': shift_row(param(0, 1)); break;
      case 'P': shift_row(-param(0, 1)); break;
      case 'm': break;  // colours: the model keeps none
      case 'c': break;  // a question for the device attributes
      case 'r':
        top_ = param(0, 1);
        bottom_ = param(1, height_);
        row_ = 1;
        column_ = 1;
        break;
      default: unread_ = true;
    }
  }

  void erase_in_row(int how) {
    const int from = how == 0 ? column_ : 1;
    const int to = how == 1 ? column_ : width_;
    for (int c = from; c <= to; ++c) cell(row_, c) = " ";
  }

  void erase_in_screen(int how) {
    if (how == 2) {
      std::fill(cells_.begin(), cells_.end(), " ");
    } else if (how == 0) {
      erase_in_row(0);
      for (int r = row_ + 1; r <= height_; ++r) {
        for (int c = 1; c <= width_; ++c) cell(r, c) = " ";
      }
    } else {
      unread_ = true;
    }
  }

  // Insert (count > 0) or delete (count < 0) characters at the cursor.
  void shift_row(int count) {
    std::vector<std::string> row;
    for (int c = 1; c <= width_; ++c) row.push_back(cell(row_, c));
    const auto width = static_cast<std::size_t>(width_);
    const auto at = static_cast<std::size_t>(column_ - 1);
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::abs(count)), width - at);
    if (count > 0) {
      row.insert(row.begin() + static_cast<std::ptrdiff_t>(at), n, " ");
    } else {
      row.erase(row.begin() + static_cast<std::ptrdiff_t>(at),
                row.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    row.resize(width, " ");
    for (int c = 1; c <= width_; ++c) cell(row_, c) = row[static_cast<std::size_t>(c - 1)];
  }

  int width_;
  int height_;
  int top_ = 1;
  int bottom_;
  int row_ = 1;
  int column_ = 1;
  int saved_row_ = 1;
  int saved_column_ = 1;
  bool wrap_pending_ = false;
  bool unread_ = false;
  std::vector<std::string> cells_;
};

// The two programs, each brought to the start of an empty line to edit.
struct Peer {
  const char* name;
  std::vector<std::string> argv;
  std::string to_the_line;    // the keys that lead there
  std::string home;           // to the start of the line
  std::string insert_mode;    // typed characters then push the rest right
};

// mero's question for a text typed at the keyboard; the line is edited on
// the row below it, from column 1.
constexpr std::string_view kQuestion = "Please enter your text to encode (letters, spaces, .!?:')";

Peer mero_peer() {
  // Encode, text typed at the keyboard: the line editor under the question.
  return {"mero", {MERO_BINARY}, "1\rn\r", "\x1b[H", "\x1b[2~"};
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
          ""};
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

std::vector<Edit> edits() {
  const std::string line = sample(60);
  const std::string typed = "XYZXYZXYZX";
  const std::string end_of_line = repeated(kLeft, 10);
  std::vector<Edit> all;
  const auto nothing = [](const Peer&) { return std::vector<std::string>{}; };
  all.push_back({"typing a 60-character line at its end", nothing,
                 one_by_one(line), 60, line, 1.0});
  all.push_back({"10 keys at its start, insert mode",
                 [=](const Peer& p) { return std::vector{line, p.home, p.insert_mode}; }, one_by_one(typed),
                 10, typed + line, 4.0});
  all.push_back({"10 keys 10 from its end, insert mode",
                 [=](const Peer& p) { return std::vector{line, end_of_line, p.insert_mode}; },
                 one_by_one(typed), 10, line.substr(0, 50) + typed + line.substr(50), 4.0});
  all.push_back({"10 Backspaces at the end", [=](const Peer&) { return std::vector{line}; },
                 times(kBackspace, 10), 10, line.substr(0, 50), backspace_limit(line.substr(50))});
  all.push_back({"10 Backspaces 10 from the end",
                 [=](const Peer&) { return std::vector{line, end_of_line}; },
                 times(kBackspace, 10), 10, line.substr(0, 40) + line.substr(50), 4.0});
  all.push_back({"10 Deletes 10 from the end",
                 [=](const Peer&) { return std::vector{line, end_of_line}; },
                 times(kDelete, 10), 10, line.substr(0, 50), delete_limit(10, 10)});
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
                 one_by_one(typed), 10, typed + long_line, 9.3});
  const std::string paste = sample(60, 7);
  all.push_back({"paste of 60 characters", nothing, {paste}, 60, paste, 1.0});
  const std::string long_paste = sample(255, 11);
  all.push_back({"paste of 255 characters", nothing, {long_paste}, 255, long_paste, 1.0});
  return all;
}

struct Figures {
  std::size_t bytes = 0;  // sent for the measured keys
  double bytes_per_key = 0;
  double writes_per_key = 0;
  bool shows_line = false;
};

// Brings a program on a terminal of `size` to the start of its line; it has
// settled after each key.
void to_the_line(Program& program, const Peer& peer) {
  program.settle();
  program.start_counting_reads();
  for (const char c : peer.to_the_line) {
    program.send(std::string(1, c));
    program.settle();
  }
}

bool shows(const Program& program, Size size, const std::string& line) {
  TerminalModel terminal(size);
  terminal.feed(program.output());
  return !terminal.unread() && terminal.text().find(line) != std::string::npos;
}

// The program settles after each burst of keys, measured or not.
Figures measure(const Peer& peer, const Edit& edit) {
  const Size size = kSizes[0];
  Program program(peer.argv, size);
  to_the_line(program, peer);
  for (const std::string& burst : edit.setup(peer)) {
    if (burst.empty()) continue;
    program.send(burst);
    program.settle();
  }
  const std::size_t output_before = program.output().size();
  const Io before = program.settle();
  Io after = before;
  for (const std::string& burst : edit.keys) {
    program.send(burst);
    after = program.settle();
  }
  Figures f;
  const auto keys = static_cast<double>(edit.key_count);
  f.bytes = program.output().size() - output_before;
  f.bytes_per_key = static_cast<double>(f.bytes) / keys;
  f.writes_per_key = static_cast<double>(after.write_calls - before.write_calls) / keys;
  f.shows_line = shows(program, size, edit.line);
  return f;
}

// The keys of the CPU rows: a 60-character line typed and taken back with
// Backspace, again and again, one key at a time; then typed once more.
constexpr int kCpuRounds = 50;
// Each CPU figure is the median of this many runs, taken in turn over the
// programs and sizes, so that other work on the machine weighs on all alike.
constexpr int kCpuRuns = 9;

std::vector<std::string> cpu_keys() {
  const std::string line = sample(60);
  std::vector<std::string> keys;
  for (int round = 0; round < kCpuRounds; ++round) {
    for (const std::string& key : one_by_one(line)) keys.push_back(key);
    for (const std::string& key : times(kBackspace, 60)) keys.push_back(key);
  }
  for (const std::string& key : one_by_one(line)) keys.push_back(key);
  return keys;
}

struct Cpu {
  double us_per_key = 0;
  bool shows_line = false;
};

Cpu measure_cpu(const Peer& peer, Size size) {
  Program program(peer.argv, size);
  to_the_line(program, peer);
  const std::vector<std::string> keys = cpu_keys();
  const double before = program.cpu_ns();
  for (const std::string& key : keys) {
    program.send(key);
    program.settle();
  }
  const double after = program.cpu_ns();
  Cpu cpu;
  cpu.us_per_key = (after - before) / 1e3 / static_cast<double>(keys.size());
  cpu.shows_line = shows(program, size, sample(60));
  return cpu;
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
  Program program(peer.argv, kSizes[0]);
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
    Program program(peer.argv, kSizes[0], path);
    to_the_line(program, peer);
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

}  // namespace

int main() {
  const Peer mero = mero_peer();
  const Peer readline = readline_peer();
  Tally tally;
  bool shown = true;
  const auto check_shown = [&shown](const char* row, const char* name, bool shows_line) {
    if (shows_line) return;
    std::fprintf(stderr, "editing_bench: %s: %s does not show the edited line\n", row, name);
    shown = false;
  };
  std::printf("editing a line in a pseudo-terminal, %dx%d, TERM=xterm: mero against GNU readline"
              " (bash read -e), both under mero's question\n", kSizes[0].width, kSizes[0].height);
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
      check_shown(edit.name, mero.name, m.shows_line);
      check_shown(edit.name, readline.name, r.shows_line);
    }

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
          check_shown("CPU per key", peer->name, cpu.shows_line);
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
                               std::to_string(kSizes[0].width) + "x" +
                               std::to_string(kSizes[0].height) + ")";
      const char* within = tally.against_limit(m.median, limit);
      const char* peer = tally.against_peer(m.median, r.median, noise(m, r));
      std::printf("%-44s | %6.1f \xc2\xb1%5.1f | %6.1f \xc2\xb1%5.1f | %6.2f | %7.1f | %5s %6s\n",
                  name.c_str(), m.median, m.spread / 2, r.median, r.spread / 2,
                  m.median / r.median, limit, within, peer);
    }
    std::printf("(a tie in CPU: the medians differ by no more than the larger spread)\n");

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

// Hostile input against the built program: seeded random byte streams on a
// pipe, random keys and escape sequences at a terminal of several sizes, and
// texts holding every byte value. Whatever comes in, the run ends by itself
// with one of its own exit codes, gives the terminal back as it found it, and
// never sends the terminal a control byte the renderer did not mean.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/known_results.h"
#include "support/pty_session.h"
#include "support/report_location.h"
#include "support/run_program.h"
#include "support/terminal_size.h"
#include "terminal/cp437.h"

namespace mero {
namespace {

using namespace std::string_view_literals;

// ---------------------------------------------------------------------------
// Checking what a run wrote

// The length of the UTF-8 character starting at `at`, or 0 when it is not
// well formed (overlong, surrogate, cut short) or is a C1 control, which a
// terminal would act on.
std::size_t utf8_length(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kShortest[length] || code > 0x10FFFF) return 0;
  if (code >= 0xD800 && code <= 0xDFFF) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

// The length of the escape sequence at `at` if it is one the renderer sends:
// ESC D (index), or CSI with decimal parameters ending in a cursor move
// (A B C D G H), a shift of the row (@ P), the clear (2J), the scroll region
// (r), the default colours (m without parameters) or, after one blank, a
// cursor style (q, 0 to 6); automatic margins on (CSI ? 7 h), keypad
// transmit mode and bracketed paste on and off; or one of the start's two questions to the
// terminal (its cursor style, its device attributes). 0 for anything else.
std::size_t renderer_sequence_length(std::string_view bytes, std::size_t at) {
  if (at + 1 >= bytes.size()) return 0;
  if (bytes[at + 1] == 'D') return 2;
  for (const std::string_view whole : {"\x1b[?7h"sv, "\x1b[?1h\x1b="sv, "\x1b[?1l\x1b>"sv,
                                       "\x1b[?2004h"sv, "\x1b[?2004l"sv,
                                       "\x1bP$q q\x1b\\"sv, "\x1b[c"sv}) {
    if (bytes.substr(at, whole.size()) == whole) return whole.size();
  }
  if (bytes[at + 1] != '[') return 0;
  std::size_t end = at + 2;
  while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
    ++end;
  }
  const std::string_view params = bytes.substr(at + 2, end - at - 2);
  if (end < bytes.size() && bytes[end] == ' ') {
    ++end;
    if (end >= bytes.size() || bytes[end] != 'q') return 0;
    return params.size() == 1 && params[0] >= '0' && params[0] <= '6' ? end + 1 - at : 0;
  }
  if (end >= bytes.size()) return 0;
  switch (bytes[end]) {
    case 'A': case 'B': case 'C': case 'D': case 'G': case 'H': case 'r':
    case '@': case 'P':
      return end + 1 - at;
    case 'J':
      return params == "2" ? end + 1 - at : 0;
    case 'm':
      return params.empty() ? end + 1 - at : 0;
    default:
      return 0;
  }
}

testing::AssertionResult fault_at(std::string_view bytes, std::size_t at, std::string_view what) {
  const std::size_t from = at < 40 ? 0 : at - 40;
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", static_cast<unsigned char>(bytes[at]));
  return testing::AssertionFailure()
         << what << " (byte " << code << " at offset " << at << " of " << bytes.size()
         << ") in ...\n"
         << visible(bytes.substr(from, 80)) << "\n...";
}

// Output that reached a terminal: every ESC begins one of the renderer's
// sequences, BEL BS CR LF are the only other control bytes, every byte above
// 127 belongs to a UTF-8 character, and DEL never appears.
testing::AssertionResult only_renderer_bytes(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == 0x1B) {
      const std::size_t length = renderer_sequence_length(bytes, at);
      if (length == 0) return fault_at(bytes, at, "an escape the renderer does not send");
      at += length;
    } else if (byte >= 0x80) {
      const std::size_t length = utf8_length(bytes, at);
      if (length == 0) return fault_at(bytes, at, "a byte above 127 outside UTF-8");
      at += length;
    } else if ((byte < 0x20 && byte != '\a' && byte != '\b' && byte != '\r' && byte != '\n') ||
               byte == 0x7F) {
      return fault_at(bytes, at, "a raw control byte");
    } else {
      ++at;
    }
  }
  return testing::AssertionSuccess();
}

// A transcript (standard output not a terminal) is plain text: no escape at
// all, LF line ends, CR only in the CR LF of the failure report.
testing::AssertionResult plain_transcript(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 0x80) {
      const std::size_t length = utf8_length(bytes, at);
      if (length == 0) return fault_at(bytes, at, "a byte above 127 outside UTF-8");
      at += length;
      continue;
    }
    const bool line_end = byte == '\n' || (byte == '\r' && at + 1 < bytes.size() &&
                                           bytes[at + 1] == '\n');
    if ((byte < 0x20 && !line_end) || byte == 0x7F) {
      return fault_at(bytes, at, "a control byte in the transcript");
    }
    ++at;
  }
  return testing::AssertionSuccess();
}

// The exit code must match what the transcript says about the end: 130 after
// "*Break*", 1 after a failure report, 0 with neither.
testing::AssertionResult end_agrees_with_transcript(const RunResult& run) {
  if (run.status.signal != 0 || run.status.timed_out) {
    return testing::AssertionFailure() << "the run ended as " << run.status;
  }
  const bool broke = run.output.ends_with("*Break*\n");
  const bool failed = run.output.find(kInModule) != std::string::npos;
  // Standard error names the failure or the break of the transcript's end.
  const std::string_view said = run.errors;
  const bool names_the_failure =
      said.starts_with("mero: ") && said.ends_with("\n") &&
      run.output.find("\r\n" + std::string(said.substr(6, said.size() - 7)) +
                      std::string(kInModule)) !=
          std::string::npos;
  bool agrees = false;
  switch (run.status.code) {
    case 0: agrees = !broke && !failed && said.empty(); break;
    case 1:
      agrees = failed && !broke && run.output.ends_with("\r\n") && names_the_failure;
      break;
    case 130: agrees = broke && !failed && said == "mero: *Break*\n"; break;
  }
  if (agrees) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "ended as " << run.status << " after the transcript\n"
                                     << visible(run.output) << "\nwith on standard error\n"
                                     << visible(run.errors);
}

// The checks themselves, on what the renderer sends and on what leaks.
TEST(Robustness, ByteChecksTellRendererOutputFromLeaks) {
  const struct {
    const char* name;
    std::string_view bytes;
    bool from_the_renderer;
    bool plain_text;
  } cases[] = {
      {"moves, clear, region, index, shape",
       "\x1b[H\x1b[2J\x1b[1;24r\x1b[m\x1b[12;40H\x1b[3C\x1b[D\x1b[5G\x1b[2A\x1b" "D\x1b[r\x1b[4 q", true,
       false},
      {"row shifts", "\x1b[@x\x1b[3P\x1b[12@", true, false},
      {"glyphs, bell, backspace, line ends", "a\xe2\x86\x90\xc2\xa2\a\b\r\n", true, false},
      {"transcript with a report", "? 1\n\xe2\x98\xba\r\nInput past end of file\r\n", true, true},
      {"automatic margins on", "ab\x1b[?7hc", true, false},
      {"automatic margins off", "\x1b[?7l", false, false},
      {"automatic margins cut short", "\x1b[?7", false, false},
      {"keypad transmit mode on and off", "\x1b[?1h\x1b=a\x1b[?1l\x1b>", true, false},
      {"the keypad alone", "\x1b=", false, false},
      {"bracketed paste on and off", "\x1b[?2004ha\x1b[?2004l", true, false},
      {"another private mode of that number", "\x1b[?2005h", false, false},
      {"the start's questions", "\x1bP$q q\x1b\\\x1b[c", true, false},
      {"another control string", "\x1bP$q m\x1b\\", false, false},
      {"a cursor style found", "\x1b[2 q", true, false},
      {"no such cursor style", "\x1b[7 q", false, false},
      {"private mode", "\x1b[?25l", false, false},
      {"a colour", "\x1b[31m", false, false},
      {"title", "\x1b]0;x\x07", false, false},
      {"ESC at the end", "ab\x1b", false, false},
      {"cursor shape without its blank", "\x1b[4q", false, false},
      {"raw C1 CSI", "\x9b" "2J", false, false},
      {"C1 CSI as UTF-8", "\xc2\x9b", false, false},
      {"overlong ESC", "\xc0\x9b", false, false},
      {"cut UTF-8", "\xe2\x86", false, false},
      {"raw DEL", "\x7f", false, false},
      {"raw form feed", "\x0c", false, false},
      {"lone CR in a transcript", "a\rb", true, false},
      {"bell in a transcript", "\a", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<bool>(only_renderer_bytes(c.bytes)), c.from_the_renderer);
    EXPECT_EQ(static_cast<bool>(plain_transcript(c.bytes)), c.plain_text);
  }
}

// ---------------------------------------------------------------------------
// Seeded noise. Only mt19937's raw output is used (its sequence is fixed by
// the standard; the distributions are not), so a seed gives the same bytes
// with every compiler and library.

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) { return random_() % n; }
  bool one_in(std::size_t n) { return below(n) == 0; }
  char byte() { return static_cast<char>(below(256)); }
  char printable() { return static_cast<char>(' ' + below(95)); }
  template <typename T, std::size_t N>
  const T& pick(const T (&table)[N]) {
    return table[below(N)];
  }

 private:
  std::mt19937 random_;
};

// A source file whose one quoted item holds every byte but the end-of-file
// mark and the double quote: a text from it holds 7, 9, 10 to 13, 27 and 28
// to 31, which the console acts on or shows as glyphs.
std::string every_byte_file() {
  std::string bytes = "\"";
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 0x1A && byte != '"') bytes += static_cast<char>(byte);
  }
  return bytes + "\"\r\n";
}

constexpr std::string_view kLeftArrow = "\xe2\x86\x90";  // the glyph of 27

// ---------------------------------------------------------------------------
// 1. Piped standard input

std::string any_bytes(Noise& noise) {
  std::string bytes(1 + noise.below(4096), '\0');
  for (char& byte : bytes) byte = noise.byte();
  return bytes;
}

// Long stretches of printable text (some longer than a line may be) between
// single bytes of any value.
std::string mostly_text(Noise& noise) {
  std::string bytes;
  const std::size_t length = 1 + noise.below(4096);
  while (bytes.size() < length) {
    const std::size_t run = 1 + noise.below(300);
    for (std::size_t i = 0; i < run; ++i) bytes += noise.printable();
    bytes += noise.one_in(2) ? '\n' : noise.byte();
  }
  return bytes;
}

// Mostly the bytes with a meaning of their own: Esc, break, both line ends
// and Backspace.
std::string mostly_controls(Noise& noise) {
  constexpr char kControls[] = {'\x1b', '\x03', '\r', '\n', '\x7f'};
  std::string bytes(1 + noise.below(2048), '\0');
  for (char& byte : bytes) byte = noise.below(10) < 7 ? noise.pick(kControls) : noise.byte();
  return bytes;
}

// One line of up to `longest` bytes of any value but the line ends and the
// break, so that the dialogue goes on past it.
std::string noisy_line(Noise& noise, std::size_t longest) {
  const std::size_t length = noise.below(longest + 1);
  std::string line;
  while (line.size() < length) {
    const char byte = noise.byte();
    if (byte != '\r' && byte != '\n' && byte != '\x03') line += byte;
  }
  return line + '\n';
}

std::string binary_digits(Noise& noise) {
  std::string digits(1 + noise.below(12), '0');
  for (char& digit : digits) digit = noise.one_in(2) ? '1' : '0';
  return digits + '\n';
}

// A whole dialogue, encode or decode, on noisy lines: a text up to past the
// line limit, any passphrase, a valid passkey. Then noise where the result
// waits for its answer.
std::string noisy_dialogue(Noise& noise) {
  std::string bytes = noise.one_in(2) ? "1\nn\n" : "2\nn\n";
  bytes += noisy_line(noise, 320);
  bytes += noisy_line(noise, 40);
  bytes += binary_digits(noise);
  return bytes + any_bytes(noise);
}

// The same with the text from the source file holding every byte value.
// A noisy passphrase may give no offset: the encode path then takes the
// line after it, which a passphrase it takes leaves to be a refused passkey.
std::string noisy_dialogue_from_file(Noise& noise) {
  std::string bytes = noise.one_in(2) ? "1\ny\nall.txt\n" : "2\ny\nall.txt\n";
  bytes += noisy_line(noise, 40) + "p\n";
  bytes += binary_digits(noise);
  return bytes + any_bytes(noise);
}

// The same as a noisy dialogue, the result saved in the scratch directory
// (with the passphrase taken as above).
std::string noisy_dialogue_saved(Noise& noise) {
  std::string bytes = noise.one_in(2) ? "1\nn\n" : "2\nn\n";
  bytes += noisy_line(noise, 320);
  bytes += noisy_line(noise, 40) + "p\n";
  bytes += binary_digits(noise);
  return bytes + "y\nout.txt\n";
}

TEST(Robustness, RandomPipedInputEndsCleanly) {
  const struct {
    const char* kind;
    std::string (*make)(Noise&);
    int runs;
    bool shows_the_file;  // the transcript holds the glyph of 27 from the file
    bool saves;           // ends normally with the result in out.txt
  } kinds[] = {
      {"any bytes", any_bytes, 10, false, false},
      {"mostly text", mostly_text, 8, false, false},
      {"mostly controls", mostly_controls, 8, false, false},
      {"noisy dialogue", noisy_dialogue, 8, false, false},
      {"noisy dialogue, text from a file", noisy_dialogue_from_file, 4, true, false},
      {"noisy dialogue, saved", noisy_dialogue_saved, 4, false, true},
  };
  Noise noise(20261222);
  for (const auto& kind : kinds) {
    for (int run_number = 0; run_number < kind.runs; ++run_number) {
      const std::string input = kind.make(noise);
      SCOPED_TRACE(testing::Message() << kind.kind << " #" << run_number << ", input:\n"
                                      << visible(input));
      TempDir directory;
      directory.write("all.txt", every_byte_file());
      RunOptions options;
      options.directory = &directory;
      const RunResult run = run_program(input, options);
      EXPECT_TRUE(end_agrees_with_transcript(run));
      EXPECT_TRUE(plain_transcript(run.output));
      if (kind.shows_the_file) {
        EXPECT_NE(run.output.find(kLeftArrow), std::string::npos) << "the text was not shown";
      }
      if (kind.saves) {
        EXPECT_EQ(run.status, ExitStatus::exited(0));
        EXPECT_TRUE(directory.read("out.txt").ends_with("\r\n"));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// 2. Random keys at a terminal

// What terminals send for keys: xterm, VT220 and tmux, rxvt, the Linux
// console, modified keys, and sequences with no meaning here.
constexpr std::string_view kSequences[] = {
    "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[H", "\x1b[F",
    "\x1bOA", "\x1bOB", "\x1bOC", "\x1bOD", "\x1bOH", "\x1bOF",
    "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[2~", "\x1b[3~",
    "\x1b[5~", "\x1b[6~", "\x1b[15~", "\x1b[24~", "\x1b[1;5D", "\x1b[1;5C",
    "\x1b[1;5F", "\x1b[1;2A", "\x1b[3;3~", "\x1b[Z", "\x1b[1~", "\x1b[4~",
    "\x1b[7~", "\x1b[8~", "\x1bOd", "\x1bOc", "\x1b[a", "\x1b[2^",
    "\x1b[7$", "\x1b[11~", "\x1b[23$", "\x1b[[A", "\x1b[[B", "\x1b[[E",
    "\x1b[999;999;999X", "\x1b[?1049h", "\x1b[>0c", "\x1b[200~", "\x1b[201~",
    "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24~",
    "\x1b]0;title\x07", "\x1b\x1b[A", "\x1bx", "\x1b\x7f", "\x1b\t",
};

// UTF-8: glyphs of the code page (also those standing for control codes),
// characters outside it, and malformed bytes.
constexpr std::string_view kUtf8[] = {
    "\xc3\xa9", "\xc3\xbc", "\xe2\x96\x91", "\xe2\x98\xba", "\xe2\x86\x90",
    "\xe2\x99\xaa", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\x80", "\xc0\x80",
    "\xe2\x98", "\xff", "\xed\xa0\x80", "\xf4\x90\x80\x80",
};

// Answers that move the dialogue on, a valid passkey among them.
constexpr std::string_view kAnswers[] = {"1\r", "2\r", "n\r", "N\r", "10\r", "\r", "0101\r"};

// Printable text, without the two path separators, so that a name typed at
// a save can only be a file in the scratch directory.
std::string typed_text(Noise& noise, std::size_t length) {
  std::string text;
  while (text.size() < length) {
    const char c = noise.printable();
    if (c != '/' && c != '\\') text += c;
  }
  return text;
}

// One piece of typing inside a line: text, a control byte (never the break),
// a sequence whole or cut short, UTF-8. Enter (CR) is left to the answers.
std::string noise_piece(Noise& noise) {
  switch (noise.below(6)) {
    case 0:
      return typed_text(noise, 1 + noise.below(noise.one_in(8) ? 300 : 20));
    case 1: {
      char control = '\x03';
      while (control == '\x03' || control == '\r') control = static_cast<char>(noise.below(32));
      return std::string(1, noise.one_in(8) ? '\x7f' : control);
    }
    case 2:
    case 3:
      return std::string(noise.pick(kSequences));
    case 4: {
      const std::string_view sequence = noise.pick(kSequences);
      return std::string(sequence.substr(0, 1 + noise.below(sequence.size() - 1)));
    }
    default:
      return std::string(noise.pick(kUtf8));
  }
}

// What is typed at one prompt: noise, noise ended by an answer, or a clean
// answer, so that runs go on past the first questions but spend most of
// their keys inside lines.
std::string key_batch(Noise& noise) {
  std::string keys;
  const std::size_t kind = noise.below(4);
  if (kind < 3) {
    for (std::size_t piece = 1 + noise.below(6); piece > 0; --piece) keys += noise_piece(noise);
  }
  if (kind > 1) keys += noise.pick(kAnswers);
  return keys;
}

bool last_row_blank(const PtySession& session) {
  return session.screen().row_trimmed(session.screen().rows()).empty();
}

// Ends a run that still waits: Ctrl-C breaks a line input (or is the key at
// the last key wait), any key then answers the report's key wait.
ExitStatus drive_to_end(PtySession& session) {
  for (const char* key : {"\x03", " ", "\x03", " "}) {
    if (!session.running()) break;
    session.send(key);
    if (!session.wait_until_idle()) break;
  }
  return session.wait_exit();
}

// However the keys drove it, the run ended by itself with one of its exit
// codes, gave the terminal its modes back and sent it nothing but glyphs
// and the renderer's sequences.
void expect_clean_end(PtySession& session, const std::string& typed) {
  const ExitStatus status = drive_to_end(session);
  EXPECT_TRUE(status == ExitStatus::exited(0) || status == ExitStatus::exited(1) ||
              status == ExitStatus::exited(130))
      << status << " after typing " << visible(typed);
  EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()))
      << "before: " << describe_terminal_modes(session.modes_before())
      << "\nafter: " << describe_terminal_modes(session.modes_now());
  EXPECT_TRUE(only_renderer_bytes(session.output())) << "after typing " << visible(typed);
  EXPECT_EQ(session.other_replies(), "") << "the program asked the terminal something";
}

// Each run is a test of its own, so that they run side by side.
struct RandomRun {
  Size size;
  std::uint32_t seed;
};

class RandomKeysAtATerminal : public testing::TestWithParam<RandomRun> {};

INSTANTIATE_TEST_SUITE_P(Robustness, RandomKeysAtATerminal,
                         testing::Values(RandomRun{{5, 20}, 1}, RandomRun{{5, 20}, 2},
                                         RandomRun{{25, 80}, 1}, RandomRun{{25, 80}, 2},
                                         RandomRun{{40, 120}, 1}, RandomRun{{40, 120}, 2}),
                         [](const testing::TestParamInfo<RandomRun>& info) {
                           return size_name(info.param.size) + "_seed" +
                                  std::to_string(info.param.seed);
                         });

TEST_P(RandomKeysAtATerminal, EndsCleanly) {
  const auto [size, seed] = GetParam();
  Noise noise(seed * 7919 + static_cast<std::uint32_t>(size.columns));
  PtySession session(size.rows, size.columns);
  ASSERT_TRUE(session.wait_until_idle());
  std::string typed;
  for (int batch = 0; batch < 32 && session.running(); ++batch) {
    const std::string keys = key_batch(noise);
    typed += keys;
    session.send(keys);
    const bool waits = session.wait_until_idle();
    EXPECT_TRUE(last_row_blank(session))
        << "after typing " << visible(typed) << "\n" << session.screen().dump();
    if (!waits) break;
  }
  expect_clean_end(session, typed);
  EXPECT_TRUE(last_row_blank(session)) << session.screen().dump();
}

// The terminal changes size between the keys, to sizes smaller and larger
// than the one the program started with.
TEST(Robustness, RandomKeysWhileTheTerminalChangesSize) {
  constexpr Size kSizes[] = {{5, 20}, {40, 120}, {6, 21}, {25, 80}, {60, 200}, {5, 20}};
  Noise noise(4099);
  PtySession session(25, 80);
  ASSERT_TRUE(session.wait_until_idle());
  std::string typed;
  for (int batch = 0; batch < 24 && session.running(); ++batch) {
    if (batch % 2 == 0) {
      const Size size = noise.pick(kSizes);
      session.resize(size.rows, size.columns);
      if (!session.wait_until_idle()) break;
    }
    const std::string keys = key_batch(noise);
    typed += keys;
    session.send(keys);
    if (!session.wait_until_idle()) break;
  }
  expect_clean_end(session, typed);
}

// A line of up to 255 characters on a terminal far smaller than the line: its
// start scrolls out of the viewport while it is typed, and the editing keys
// still work on the whole of it. The stored line comes back through the
// saved result.
class LongLinesOnATinyTerminal : public testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(Robustness, LongLinesOnATinyTerminal,
                         testing::Values(Size{5, 20}, Size{7, 23}),
                         SizeName());

TEST_P(LongLinesOnATinyTerminal, EditingKeysWorkOnTheWholeLine) {
  const Size size = GetParam();
  std::string letters;  // abc...j over and over, so that a character out of place shows
  for (int i = 0; i < 255; ++i) letters += static_cast<char>('a' + i % 10);
  const std::string letters200 = letters.substr(0, 200);
  std::string left155;
  for (int i = 0; i < 155; ++i) left155 += "\x1b[D";
  // Typed at the text question, one batch after the other: a batch is taken
  // in groups of typed characters, and a group that would overrun the line
  // is refused whole, so the 256th character comes on its own.
  const struct {
    const char* name;
    std::vector<std::string> batches;
    std::string line;
  } cases[] = {
      {"overwrite at the start", {letters + "\x1b[HX"}, "X" + letters.substr(1)},
      {"a 256th character beeps, Backspace works", {letters, "z", "\x7f"},
       letters.substr(0, 254)},
      {"insert at the start", {letters200 + "\x1b[H\x1b[2~XY"}, "XY" + letters200},
      {"Del at the start, then End", {letters + "\x1b[H\x1b[3~\x1b[3~\x1b[3~\x1b[Fzz"},
       letters.substr(3) + "zz"},
      {"Ctrl-End from the middle", {letters + left155 + "\x1b[1;5F"}, letters.substr(0, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(size.rows, size.columns);
    ASSERT_TRUE(session.wait_until_idle());
    std::vector<std::string> batches = {"1\rn\r"};
    batches.insert(batches.end(), c.batches.begin(), c.batches.end());
    batches.insert(batches.end(), {"\r", "a\r1\ry\rout.txt\r"});
    for (const std::string& keys : batches) {
      ASSERT_TRUE(session.running()) << "ended before " << visible(keys);
      session.send(keys);
      session.wait_until_idle();
      EXPECT_TRUE(last_row_blank(session)) << session.screen().dump();
    }
    EXPECT_EQ(session.wait_exit(), ExitStatus::exited(0)) << session.screen().dump();
    EXPECT_EQ(session.directory().read("out.txt"),
              encoded_with_a_and_1(c.line) + "\r\n");
  }
}

// ---------------------------------------------------------------------------
// 3. Every byte value shown at a terminal

// The control bytes that the line editor types into a line.
constexpr std::string_view kTypedControls = "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a";

// Every byte that can be typed into a line at a terminal: the control bytes
// above, printable ASCII, and the glyphs of 128 to 255 as UTF-8. The glyphs of
// the other control codes (a left arrow for 27, a note for 13...) are typed
// too; they only beep.
std::string every_typeable_byte() {
  std::string keys(kTypedControls);
  for (int byte = 1; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (byte >= 32 && byte < 127) {
      keys += c;
    } else if (kTypedControls.find(c) == std::string_view::npos) {
      keys += terminal::cp437_utf8(static_cast<std::uint8_t>(byte));
    }
  }
  return keys;
}

class EveryByteValue : public testing::TestWithParam<Size> {};

INSTANTIATE_TEST_SUITE_P(Robustness, EveryByteValue, testing::Values(Size{25, 80}, Size{5, 20}),
                         SizeName());

TEST_P(EveryByteValue, ReachesTheTerminalAsGlyphsOrTheRendererSequences) {
  const Size size = GetParam();
  // Glyphs that must be drawn at 80x25: U+263A for 1, U+2190 for 27, U+2302
  // for 127 and U+00A2 for 0x9B, which sent raw would open a C1 control
  // sequence. On the small terminal most of the text scrolls away before it
  // is drawn.
  constexpr std::string_view kSmiley = "\xe2\x98\xba";
  constexpr std::string_view kHouse = "\xe2\x8c\x82";
  constexpr std::string_view kCent = "\xc2\xa2";
  const struct {
    const char* name;
    std::vector<std::string> answers;  // one batch each, waited on in turn
    std::vector<std::string_view> glyphs;
    ExitStatus status;
  } cases[] = {
      {"typed text",
       {"1\r", "n\r", every_typeable_byte() + "\r", "key\r", "1\r", "n\r", " "},
       {kSmiley, kCent},
       ExitStatus::exited(0)},
      {"text from a file",
       {"1\r", "y\r", "all.txt\r", "key\r", "1\r", "n\r", " "},
       {kLeftArrow, kHouse, kCent},  // 12 clears the screen after 1
       ExitStatus::exited(0)},
      {"break after the typed text",
       {"1\r", "n\r", every_typeable_byte() + "\x03", " "},
       {kSmiley, kCent},
       ExitStatus::exited(130)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    directory.write("all.txt", every_byte_file());
    PtySession session(size.rows, size.columns, &directory);
    ASSERT_TRUE(session.wait_until_idle());
    for (const std::string& keys : c.answers) {
      ASSERT_TRUE(session.running()) << "ended before " << visible(keys);
      session.send(keys);
      session.wait_until_idle();
      EXPECT_TRUE(last_row_blank(session)) << session.screen().dump();
    }
    EXPECT_EQ(session.wait_exit(), c.status) << session.screen().dump();
    EXPECT_TRUE(only_renderer_bytes(session.output()));
    if (size.rows == 25) {
      for (const std::string_view glyph : c.glyphs) {
        EXPECT_NE(session.output().find(glyph), std::string::npos) << "no " << glyph << " shown";
      }
    }
    EXPECT_GT(session.screen().bells(), 0) << "no glyph of a control code, no byte 7 beeped";
    EXPECT_TRUE(same_terminal_modes(session.modes_before(), session.modes_now()));
  }
}

}  // namespace
}  // namespace mero

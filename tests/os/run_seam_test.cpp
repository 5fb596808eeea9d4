// Whole runs of the dialogue on the fake Os, wired as the program wires
// them: a signal at each question, an output that takes nothing or refuses,
// the ends of a piped run and of a terminal that gets the transcript, the
// terminal given back after each.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "host/dialogue_run.h"
#include "host/host.h"
#include "os/fake_terminal.h"
#include "support/fake_os.h"
#include "support/memory_file_system.h"

namespace mero {
namespace {

using Ms = FakeOs::Ms;

// One run from the start to its exit status, as the program runs it.
int run_on(files::MemoryFileSystem& file_system) {
  const auto host = host::Host::open();
  return host::run_dialogue_on(*host, file_system);
}

// A signal at each question of both paths ends the run with its status and
// gives the terminal back; SIGINT is a break at a question (its key wait
// answered later), and nothing at the last key wait, which goes on.
TEST(SeamRun, ASignalAtEachQuestion) {
  const struct {
    const char* question;
    const char* keys;  // typed to reach it, one line at a time
    int signo;
    int status;
    const char* shown;  // drawn at the question
  } cases[] = {
      {"mode question", "", SIGTERM, 128 + SIGTERM, "encode(1) or decode(2)?"},
      {"encode: read from file", "1\r", SIGHUP, 128 + SIGHUP, "Read from file? Y/N"},
      {"encode: file name", "1\ry\r", SIGQUIT, 128 + SIGQUIT, "Enter filename."},
      {"encode: text", "1\rn\r", SIGUSR2, 128 + SIGUSR2, "your text to encode"},
      {"encode: passphrase", "1\rn\rhello\r", SIGALRM, 128 + SIGALRM, "Assign a passphrase"},
      {"encode: passkey", "1\rn\rhello\rabc\r", SIGTERM, 128 + SIGTERM, "digit passkey"},
      {"decode: read from file", "2\r", SIGXCPU, 128 + SIGXCPU, "Read from file? Y/N"},
      {"decode: file name", "2\ry\r", SIGPROF, 128 + SIGPROF, "Enter filename."},
      {"decode: text", "2\rn\r", SIGHUP, 128 + SIGHUP, "your text to decode."},
      {"decode: passphrase", "2\rn\rabc\r", SIGRTMIN + 2, 128 + SIGRTMIN + 2,
       "Enter the passphrase."},
      {"decode: passkey", "2\rn\rabc\rkey\r", SIGTERM, 128 + SIGTERM, "Enter the passkey."},
      {"save to file", "2\rn\rabc\rkey\r1\r", SIGHUP, 128 + SIGHUP, "Save to file? Y/N"},
      {"file name to save", "2\rn\rabc\rkey\r1\ry\r", SIGQUIT, 128 + SIGQUIT, "Enter filename."},
      {"encode: text, break", "1\rn\r", SIGINT, 130, "*Break*"},
      {"the last key wait", "2\rn\rabc\rkey\r1\rn\r", SIGINT, 0, "Press any key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    FakeOs fake;
    const os::Use use(fake);
    make_dialogue_terminal(fake);
    const os::Modes found = fake.modes(0);
    const std::string keys = c.keys;
    int at = 10;
    for (std::size_t from = 0; from < keys.size(); at += 10) {
      const std::size_t end = keys.find('\r', from) + 1;
      fake.arrive(0, Ms(at), keys.substr(from, end - from));
      from = end;
    }
    fake.signal_after_reading(0, kDeviceAttributes.size() + keys.size(), c.signo);
    fake.arrive(0, Ms(60000), " ");  // for a key wait after a break
    files::MemoryFileSystem file_system;
    EXPECT_EQ(run_on(file_system), c.status);
    EXPECT_EQ(fake.died_by(), 0);
    EXPECT_NE(fake.written(1).find(c.shown), std::string::npos) << "not at the question";
    if (c.status == 0) {
      EXPECT_EQ(fake.written(1).find("Break"), std::string::npos);
    }
    expect_given_back(fake, found);
  }
}

// Standard output that takes nothing more (a terminal whose output is
// suspended, a pipe nobody reads) while the echo of typed keys waits for
// room: a terminating signal ends the run with its status, SIGINT breaks it,
// neither waiting for the room that never comes, and the terminal gets its
// modes back.
TEST(SeamRun, ASignalWhileTheOutputTakesNothing) {
  const struct {
    const char* name;
    bool terminal;  // else standard input and output are pipes
    int signo;
    int status;
  } cases[] = {
      {"suspended terminal, SIGTERM", true, SIGTERM, 128 + SIGTERM},
      {"suspended terminal, SIGHUP", true, SIGHUP, 128 + SIGHUP},
      {"suspended terminal, SIGINT", true, SIGINT, 130},
      {"full pipe, SIGTERM", false, SIGTERM, 128 + SIGTERM},
      {"full pipe, SIGQUIT", false, SIGQUIT, 128 + SIGQUIT},
      {"full pipe, SIGINT", false, SIGINT, 130},
  };
  const Ms never(3600000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    std::string keys;
    if (c.terminal) {
      make_dialogue_terminal(fake);
      keys = kDeviceAttributes;
    }
    const os::Modes found = fake.modes(0);
    int at = 10;
    for (const char* line : {"1\r", "n\r", "hello\r", "cdefgh\r"}) {
      keys += line;
      fake.arrive(0, Ms(at += 10), line);
    }
    if (c.terminal) fake.arrive(0, Ms(60000), " ");  // for the key wait after a break
    fake.no_room(1, Ms(45), never);
    fake.signal_after_reading(0, keys.size(), c.signo);
    files::MemoryFileSystem file_system;
    EXPECT_EQ(run_on(file_system), c.status);
    EXPECT_LT(fake.elapsed(), never) << "waited for room";
    EXPECT_EQ(fake.died_by(), 0);
    if (c.terminal) {
      EXPECT_EQ(fake.modes(0).c_lflag, found.c_lflag);
      EXPECT_EQ(fake.modes(0).c_iflag, found.c_iflag);
    }
  }
}

// A run on pipes ends with a line end, however it ends, and names a failure
// or a break on standard error; a refused output ends it with the refusal's
// status, quietly when the reader has gone.
TEST(SeamRun, APipedRunsEnd) {
  const struct {
    const char* name;
    const char* input;
    int write_error;  // of the first write; 0: none
    int sigint_after;  // bytes read; -1: none
    int status;
    const char* transcript_end;
    const char* said;
  } cases[] = {
      {"the end of the input inside a line", "1\nn\nhel", 0, -1, 1, "\r\n",
       "mero: Input past end of file\n"},
      {"Ctrl-C from the pipe", "1\nn\nhel\x03", 0, -1, 130, "\nhel*Break*\n",
       "mero: *Break*\n"},
      {"SIGINT", "1\nn\nhel", 0, 7, 130, "*Break*\n", "mero: *Break*\n"},
      {"a normal end", "1\nn\nhi\nsecret\n1\nn\nx", 0, -1, 0, "Press any key to continue...\n",
       ""},
      {"the reader gone", "1\n", EPIPE, -1, 141, "", ""},
      {"a full disk", "1\n", ENOSPC, -1, 1, "", "mero: write error: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    fake.arrive(0, Ms(10), c.input);
    if (c.sigint_after >= 0) {
      fake.signal_after_reading(0, static_cast<std::size_t>(c.sigint_after), SIGINT);
      fake.end_input(0, Ms(60000));
    }
    if (c.write_error != 0) fake.script_write(1, c.write_error);
    files::MemoryFileSystem file_system;
    EXPECT_EQ(run_on(file_system), c.status);
    EXPECT_TRUE(fake.written(1).ends_with(c.transcript_end))
        << testing::PrintToString(fake.written(1));
    EXPECT_EQ(fake.written(2), c.said);
  }
}

// A terminal that cannot move its cursor (TERM=dumb) gets the transcript,
// each line end as its output processing needs it: LF alone where it adds
// the CR itself, CR LF where it does not; never CR CR LF. A failure's
// report is on it alone, not on standard error too.
TEST(SeamRun, ADumbTerminalsLineEnds) {
  for (const bool processing : {true, false}) {
    SCOPED_TRACE(processing ? "output processing on" : "output processing off");
    FakeOs fake;
    const os::Use use(fake);
    fake.set_environment("TERM", "dumb");
    fake.make_terminal(0);
    fake.make_terminal(1);
    if (!processing) {
      os::Modes modes = fake.modes(1);
      modes.c_oflag = 0;
      fake.set_modes(1, modes);
    }
    const os::Modes found = fake.modes(0);
    fake.arrive(0, Ms(10), "1\r");
    fake.arrive(0, Ms(20), "y\r");
    fake.arrive(0, Ms(30), "missing.txt\r");
    fake.arrive(0, Ms(60000), " ");
    files::MemoryFileSystem file_system;
    EXPECT_EQ(run_on(file_system), 1);
    const std::string& shown = fake.written(1);
    const std::string line_end = processing ? "\n" : "\r\n";
    EXPECT_EQ(shown.find("\r\r"), std::string::npos) << testing::PrintToString(shown);
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << testing::PrintToString(shown);
    EXPECT_NE(shown.find("missing.txt" + line_end + line_end + "File not found in module "),
              std::string::npos)
        << testing::PrintToString(shown);
    EXPECT_TRUE(shown.ends_with(line_end + line_end + "Hit any key to return to system" + line_end))
        << testing::PrintToString(shown);
    EXPECT_EQ(fake.written(2), "");
    EXPECT_EQ(fake.modes(0).c_lflag, found.c_lflag);
  }
}

// The dialogue's masked passphrase given by a bracketed paste cut anywhere,
// each piece as late as a slow link may bring it: the passphrase is exactly
// what was pasted, so the text encodes to its known result, and it is never
// shown in clear.
TEST(SeamRun, APastedPassphraseIsExactlyThePaste) {
  const std::string paste = "\x1b[200~secret\x1b[201~";
  for (const auto& cuts : every_cut(paste)) {
    SCOPED_TRACE(described_cuts(cuts));
    FakeOs fake;
    const os::Use use(fake);
    make_dialogue_terminal(fake);
    int at = 10;
    for (const char* line : {"1\r", "n\r", "hello\r"}) fake.arrive(0, Ms(at += 10), line);
    const std::vector<Piece> pieces = slow_pieces(paste, cuts, at + 10);
    arrive_all(fake, 0, pieces);
    at = pieces.back().after_ms;
    for (const char* line : {"\r", "1\r", "n\r", " "}) fake.arrive(0, Ms(at += 10), line);
    files::MemoryFileSystem file_system;
    EXPECT_EQ(run_on(file_system), 0);
    const std::string& shown = fake.written(1);
    EXPECT_NE(shown.find("11ge'"), std::string::npos) << "not the passphrase pasted";
    EXPECT_EQ(shown.find("secret"), std::string::npos) << "shown in clear";
  }
}

}  // namespace
}  // namespace mero

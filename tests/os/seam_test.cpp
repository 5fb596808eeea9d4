// The terminal and process side on the fake Os: a write refused or taken
// short, the deadlines of the key waits, and a signal at a chosen wait,
// each seen without a terminal, a pipe or a real signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "failure/exit_status.h"
#include "failure/failure.h"
#include "filter/fd_io.h"
#include "filter/terminal_prompt.h"
#include "host/host.h"
#include "os/fake_terminal.h"
#include "support/fake_os.h"
#include "support/keys.h"
#include "support/run_program.h"
#include "terminal/terminal_modes.h"
#include "terminal/tty_keyboard.h"
#include "terminal/write_all.h"

namespace mero {
namespace {

using Ms = FakeOs::Ms;

struct WriteStep {
  int error;
  std::size_t takes;
};

// What the output does to the writes asked of it, and what write_all makes
// of that.
TEST(SeamWriteAll, RefusedAndShortWrites) {
  const struct {
    const char* name;
    std::vector<WriteStep> steps;
    int status;
    const char* written;
    std::size_t room_waits;  // waits for room on the output
  } cases[] = {
      {"taken whole", {}, 0, "hello", 0},
      {"interrupted, tried again", {{EINTR, 0}}, 0, "hello", 1},
      {"taken short, the rest after", {{0, 2}}, 0, "hello", 1},
      {"short twice", {{0, 1}, {0, 1}}, 0, "hello", 2},
      {"no room yet", {{EAGAIN, 0}}, 0, "hello", 1},
      {"reader gone", {{EPIPE, 0}}, EPIPE, "", 0},
      {"disk full after a part", {{0, 3}, {ENOSPC, 0}}, ENOSPC, "hel", 1},
      {"nothing taken", {{0, 0}}, EIO, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    for (const WriteStep& step : c.steps) fake.script_write(1, step.error, step.takes);
    EXPECT_EQ(terminal::write_all(1, "hello"), c.status);
    EXPECT_EQ(fake.written(1), c.written);
    std::size_t room_waits = 0;
    for (const auto& wait : fake.waits()) room_waits += wait.why == os::Wait::Output ? 1 : 0;
    EXPECT_EQ(room_waits, c.room_waits);
  }
}

// A lone Esc is the Esc key once its time is out, and a begun sequence
// waits for its next byte up to the sequence's time: each wait lasts
// exactly up to the deadline, neither a moment short of it nor longer.
TEST(SeamTtyKeyboard, WaitsLastUpToTheDecodersDeadline) {
  const struct {
    const char* name;
    std::vector<Piece> arrivals;
    Key key;
    int at_ms;                    // when wait_key gives it
    std::vector<int> timeouts;    // of the waits, in order
  } cases[] = {
      {"a lone Esc", {{0, "\x1b"}}, ch(27), 100, {-1, 100}},
      {"a lone Esc, late", {{40, "\x1b"}}, ch(27), 140, {-1, 100}},
      {"a sequence on a slow link", {{0, "\x1b["}, {499, "A"}}, sc(72), 499, {-1, 500}},
      {"a slow sequence, byte by byte",
       {{0, "\x1b"}, {99, "["}, {598, "A"}},
       sc(72),
       598,
       {-1, 100, 500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    fake.make_terminal(0);
    arrive_all(fake, 0, c.arrivals);
    terminal::TtyKeyboard keyboard(0, nullptr);
    EXPECT_EQ(keyboard.wait_key(), c.key);
    EXPECT_EQ(fake.elapsed(), Ms(c.at_ms));
    std::vector<int> timeouts;
    for (const auto& wait : fake.waits()) timeouts.push_back(wait.timeout_ms);
    EXPECT_EQ(timeouts, c.timeouts);
  }
}


// The run's first screen: a question on a cleared screen, `stars` lines of
// "*" below it. Gives how much the terminal has been sent by then.
std::size_t draw_question(host::Host& host, FakeOs& fake, int stars = 0) {
  Console console(host.display(), host.keyboard(), host.width(), host.height());
  console.clear_screen();
  console.print_line("Passphrase?");
  for (int line = 0; line < stars; ++line) console.print_line("*");
  console.flush();
  return fake.written(1).size();
}

// The exit status that what `run` throws ends the run with; a break that
// the keyboard gives as a key counts as thrown.
int status_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const Break&) {
    return exit_status(Ending::Broken);
  } catch (const Terminated& terminated) {
    return exit_status(Ending::Signalled, terminated.signal);
  } catch (const std::logic_error&) {
    ADD_FAILURE() << "the signal did not end the wait";
  } catch (const std::runtime_error& died) {
    ADD_FAILURE() << died.what();
  }
  return exit_status(Ending::Normal);
}

// Every signal whose default action ends a process, at the first wait for a
// key and at a later one: the run ends with the signal's status (a break
// gives Ctrl-Break), and the terminal gets its modes back and keypad mode
// off. A signal left to its default action would end the process with the
// terminal raw.
const std::vector<int> kEndingSignals = {
    SIGHUP, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGRTMIN, SIGRTMAX, SIGINT};

TEST(SeamHost, EverySignalThatEndsAProcessGivesTheTerminalBack) {
  for (const int signo : kEndingSignals) {
    for (const std::size_t at_wait : {1, 3}) {
      SCOPED_TRACE("signal " + std::to_string(signo) + " at wait " + std::to_string(at_wait));
      FakeOs fake;
      const os::Use use(fake);
      make_dialogue_terminal(fake);
      const os::Modes found = fake.modes(0);
      fake.arrive(0, Ms(10), "a");  // a key a wait
      fake.arrive(0, Ms(20), "b");
      fake.signal_at_wait(at_wait, signo);
      int status = exit_status(Ending::Normal);
      {
        const auto host = host::Host::open();
        ASSERT_NE(fake.modes(0).c_lflag, found.c_lflag) << "raw mode not entered";
        draw_question(*host, fake);
        status = status_of([&] {
          while (host->keyboard().wait_key().kind != Key::Kind::Break) {
          }
          throw Break{};
        });
        host->restore();
      }
      EXPECT_EQ(status, 128 + signo);
      expect_given_back(fake, found);
    }
  }
}

// The filter's prompt for a secret on the same signals: each ends the
// answer with the signal's status (a break with Ctrl-C's), the terminal's
// modes as found and the cursor on a line of its own below the stars.
TEST(SeamFilterPrompt, EverySignalThatEndsAProcessGivesTheTerminalBack) {
  constexpr int kTerminal = 5;
  for (const int signo : kEndingSignals) {
    for (const std::size_t at_wait : {1, 2, 3}) {
      SCOPED_TRACE("signal " + std::to_string(signo) + " at wait " + std::to_string(at_wait));
      FakeOs fake;
      const os::Use use(fake);
      fake.make_terminal(kTerminal);
      const os::Modes found = fake.modes(kTerminal);
      fake.arrive(kTerminal, Ms(10), "s");
      fake.signal_at_wait(at_wait, signo);
      int status = exit_status(Ending::Normal);
      {
        const auto prompt = filter::TerminalPrompt::on(kTerminal);
        ASSERT_NE(prompt, nullptr);
        status = status_of([&] { (void)prompt->ask("Passphrase?"); });
      }
      EXPECT_EQ(status, 128 + signo);
      EXPECT_EQ(fake.modes(kTerminal).c_lflag, found.c_lflag);
      EXPECT_EQ(fake.modes(kTerminal).c_iflag, found.c_iflag);
      const std::string& shown = fake.written(kTerminal);
      // The first wait only looks for keys typed ahead; the key typed
      // is drawn before the third.
      const std::string stars = at_wait == 3 ? "*" : "";
      EXPECT_TRUE(shown.ends_with(stars + "\n")) << testing::PrintToString(shown);
      EXPECT_EQ(std::count(shown.begin(), shown.end(), '*'), std::ssize(stars));
    }
  }
}

// The filter's reads and writes: a signal is no refusal, an input or output
// without room yet is waited for, a real refusal is raised with its errno.
TEST(SeamFilterDescriptors, InterruptionsAndRefusals) {
  const struct {
    const char* name;
    int read_error;  // 0: none
    int write_error;
    int raised;      // errno of the InputError or OutputError; 0: none
    std::size_t waits;
  } cases[] = {
      {"read interrupted", EINTR, 0, 0, 0},
      {"nothing to read yet", EAGAIN, 0, 0, 1},
      {"read refused", EIO, 0, EIO, 0},
      {"write interrupted", 0, EINTR, 0, 0},
      {"no room yet", 0, EAGAIN, 0, 1},
      {"reader gone", 0, EPIPE, EPIPE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    fake.arrive(3, Ms(0), "line\n");
    if (c.read_error != 0) fake.script_read(3, c.read_error);
    if (c.write_error != 0) fake.script_write(1, c.write_error);
    int raised = 0;
    try {
      filter::FdSource source(3);
      char bytes[16];
      if (c.read_error != 0) {
        EXPECT_EQ(std::string(bytes, source.read(bytes, sizeof bytes)), "line\n");
      }
      filter::FdSink sink(1);
      if (c.write_error != 0) {
        sink.write("out");
        EXPECT_EQ(fake.written(1), "out");
      }
    } catch (const filter::InputError& error) {
      raised = error.error;
    } catch (const filter::OutputError& error) {
      raised = error.error;
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(fake.waits().size(), c.waits);
  }
}

// A stop from outside (SIGTSTP): the terminal as found while stopped, keypad
// mode given back before, and once the run goes on raw mode and the screen
// again, until a termination ends it.
TEST(SeamHost, AStopGivesTheTerminalBackUntilTheRunGoesOn) {
  FakeOs fake;
  const os::Use use(fake);
  make_dialogue_terminal(fake);
  const os::Modes found = fake.modes(0);
  fake.signal_at_wait(1, SIGTSTP);
  fake.signal_at_wait(2, SIGTERM);
  std::size_t given_back_before_stop = std::string::npos;
  {
    const auto host = host::Host::open();
    const std::size_t drawn = draw_question(*host, fake);
    EXPECT_THROW((void)host->keyboard().wait_key(), Terminated);
    given_back_before_stop = fake.written(1).find(terminal::kModesGivenBack, drawn);
    host->restore();
  }
  ASSERT_EQ(fake.modes_while_stopped().size(), 1u);
  EXPECT_EQ(fake.modes_while_stopped()[0].c_lflag, found.c_lflag);
  const std::string& shown = fake.written(1);
  ASSERT_NE(given_back_before_stop, std::string::npos) << "keypad mode on while stopped";
  EXPECT_NE(shown.find(terminal::kModesTaken, given_back_before_stop), std::string::npos)
      << "the modes not taken again";
  EXPECT_EQ(fake.modes(0).c_lflag, found.c_lflag);
}

// The questions at the start (the cursor style, then the device attributes)
// go only to a terminal that is also the keyboard and takes control
// strings; their answers are read before the terminal is given back, as
// long as they come within the answer time, and never give a key.
TEST(SeamHost, TheStartsQuestionsAndTheirLateAnswers) {
  const std::string answers = "\x1bP1$r2 q\x1b\\\x1b[?62c";
  const struct {
    const char* name;
    const char* term;
    std::uint64_t input_device;
    int answer_ms;  // after the start; -1: none
    bool asked;
    bool answers_left;  // for the shell to read as typed input
  } cases[] = {
      {"answered at once", "xterm", 0x8801, 1, true, false},
      {"answered late", "xterm", 0x8801, 450, true, false},
      {"answered too late", "xterm", 0x8801, 600, true, true},
      {"the Linux console", "linux-16color", 0x8801, -1, false, false},
      {"the keyboard another terminal", "xterm", 0x8802, -1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    fake.set_environment("TERM", c.term);
    fake.make_terminal(0, {80, 25}, c.input_device);
    fake.make_terminal(1);
    if (c.answer_ms >= 0) fake.arrive(0, Ms(c.answer_ms), answers);
    fake.signal_at_wait(1, SIGTERM);
    {
      const auto host = host::Host::open();
      EXPECT_THROW((void)host->keyboard().wait_key(), Terminated);
      host->restore();
    }
    EXPECT_EQ(fake.written(1).starts_with(terminal::KeyDecoder::kReplyQuestions), c.asked);
    EXPECT_EQ(fake.unread(0) > 0, c.answers_left);
  }
}

// A terminal of 0x0 at the start is given up to the late size's time to get
// its size; one that keeps announcing resizes without one cannot hold the
// start beyond it, and then the keyboard's terminal gives the size.
TEST(SeamHost, ATerminalOfNoSizeAtTheStart) {
  const struct {
    const char* name;
    std::vector<std::pair<int, os::WindowSize>> announced;  // ms after the wait began, size
    int width;
    int height;
    int at_ms;
  } cases[] = {
      {"sized at once", {{10, {100, 30}}}, 100, 30, 10},
      {"sized late", {{20, {0, 0}}, {450, {90, 40}}}, 90, 40, 470},
      {"never sized", {}, 80, 25, 500},
      {"half a size", {{10, {100, 0}}}, 80, 25, 500},
      {"sized too late", {{600, {90, 40}}}, 80, 25, 500},
      {"announcing for ever", {{100, {0, 0}}, {100, {0, 0}}, {100, {0, 0}}, {100, {0, 0}},
                                {100, {0, 0}}, {100, {0, 0}}, {100, {0, 0}}}, 80, 25, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    fake.set_environment("TERM", "xterm");
    fake.make_terminal(0, {80, 25}, 0x8802);
    fake.make_terminal(1, {0, 0});
    std::size_t wait = 0;
    for (const auto& [after, size] : c.announced) {
      fake.resize_at_signal_wait(++wait, Ms(after), 1, size);
    }
    const auto host = host::Host::open();
    EXPECT_EQ(host->width(), c.width);
    EXPECT_EQ(host->height(), c.height);
    EXPECT_EQ(fake.elapsed(), Ms(c.at_ms));
    host->restore();
  }
}

// A file transfer's wait watches the keyboard for a break, unless the file
// is the keyboard itself: then its bytes, Ctrl-C among them, are the file's.
TEST(SeamHost, ATransfersWaitWatchesTheKeyboardUnlessItIsTheFile) {
  constexpr int kFile = 3;
  const struct {
    const char* name;
    int fd;
    bool breaks;
  } cases[] = {
      {"another file", kFile, true},
      {"the keyboard itself", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    make_dialogue_terminal(fake);
    fake.arrive(0, Ms(0), "\x03");  // with the file's first readiness, before anything else
    fake.arrive(kFile, Ms(50), "bytes");
    const auto host = host::Host::open();
    bool broke = false;
    try {
      EXPECT_TRUE(host->until_ready(c.fd, os::kReadable));
    } catch (const Break&) {
      broke = true;
    }
    EXPECT_EQ(broke, c.breaks);
    host->restore();
  }
}

// A terminal resized (SIGWINCH) is drawn anew at its new size.
TEST(SeamHost, AResizeRepaintsTheScreen) {
  FakeOs fake;
  const os::Use use(fake);
  make_dialogue_terminal(fake);
  fake.signal_at_wait(1, SIGWINCH);
  fake.signal_at_wait(2, SIGTERM);
  const auto host = host::Host::open();
  const std::size_t drawn = draw_question(*host, fake);
  fake.resize(1, {100, 30});
  EXPECT_THROW((void)host->keyboard().wait_key(), Terminated);
  EXPECT_NE(fake.written(1).find("Passphrase?", drawn), std::string::npos) << "not repainted";
  host->restore();
}

// The same at the filter's prompt: given back while stopped, and the
// question asked again once the run goes on.
TEST(SeamFilterPrompt, AStopGivesTheTerminalBackAndAsksAgain) {
  FakeOs fake;
  const os::Use use(fake);
  fake.make_terminal(0);
  const os::Modes found = fake.modes(0);
  fake.signal_at_wait(2, SIGTSTP);
  fake.signal_at_wait(3, SIGTERM);
  {
    const auto prompt = filter::TerminalPrompt::on(0);
    ASSERT_NE(prompt, nullptr);
    EXPECT_THROW((void)prompt->ask("Passphrase?"), Terminated);
  }
  ASSERT_EQ(fake.modes_while_stopped().size(), 1u);
  EXPECT_EQ(fake.modes_while_stopped()[0].c_lflag, found.c_lflag);
  const std::string& shown = fake.written(0);
  EXPECT_EQ(shown.find("Passphrase?"), 0u);
  EXPECT_NE(shown.find("Passphrase?", 1), std::string::npos) << "not asked again";
  EXPECT_TRUE(shown.ends_with("\n"));
  EXPECT_EQ(fake.modes(0).c_lflag, found.c_lflag);
}

// After a stop from outside (SIGTSTP), and after a stop the run never saw
// (SIGSTOP) once the shell has put its own modes back, a continue takes raw
// mode again and draws the screen anew.
TEST(SeamHost, AContinueTakesTheTerminalAgainAndRepaints) {
  const struct {
    const char* name;
    int signo;
    bool shell_modes;  // the shell gave the terminal its own modes meanwhile
  } cases[] = {
      {"a stop from outside", SIGTSTP, false},
      {"a continue after a stop unseen", SIGCONT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    make_dialogue_terminal(fake);
    const os::Modes found = fake.modes(0);
    fake.signal_at_wait(1, c.signo);
    fake.arrive(0, Ms(10), "k");
    const auto host = host::Host::open();
    const std::size_t drawn = draw_question(*host, fake);
    if (c.shell_modes) fake.set_modes(0, found);
    EXPECT_EQ(host->keyboard().wait_key(), ch('k'));
    EXPECT_EQ(fake.modes(0).c_lflag & (ICANON | ECHO | ISIG), 0u) << "not raw again";
    const std::string again = fake.written(1).substr(drawn);
    EXPECT_NE(again.find("Passphrase?"), std::string::npos) << "not repainted";
    EXPECT_NE(again.find(terminal::kModesTaken), std::string::npos) << "keypad mode not on again";
    host->restore();
    EXPECT_EQ(fake.modes(0).c_lflag, found.c_lflag);
  }
}

// The terminal's answers to the start's questions, however late or cut
// within their time, among typed keys or after them: no byte of them is a
// key, and the cursor style they tell is given back at the end. A terminal
// that tells none is never sent a shape.
TEST(SeamHost, TheStartsAnswersAreNeverKeysAndTheStyleFoundIsGivenBack) {
  const struct {
    const char* name;
    std::vector<Piece> arrivals;
    bool style;  // the steady block (2) given back at the end
  } cases[] = {
      {"at once, before the keys", {{1, "\x1bP1$r2 q\x1b\\\x1b[?62c"}, {10, "ab"}}, true},
      {"cut among the keys on a slow link",
       {{1, "\x1bP1$r"}, {400, "2 q"}, {800, "\x1b\\a"}, {1200, "\x1b"}, {1500, "[?6"},
        {1900, "2cb"}},
       true},
      {"after the keys, within their time", {{10, "ab"}, {450, "\x1bP1$r2 q\x1b\\\x1b[?62c"}}, true},
      {"no style told", {{1, "\x1b[?62c"}, {10, "ab"}}, false},
      {"the style too late", {{10, "ab"}, {600, "\x1bP1$r2 q\x1b\\\x1b[?62c"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    make_dialogue_terminal(fake, "");
    arrive_all(fake, 0, c.arrivals);
    {
      const auto host = host::Host::open();
      draw_question(*host, fake);
      EXPECT_EQ(host->keyboard().wait_key(), ch('a'));
      EXPECT_EQ(host->keyboard().wait_key(), ch('b'));
      host->restore();
    }
    const std::string& shown = fake.written(1);
    EXPECT_EQ(cursor_shapes_sent(shown) == 0, !c.style);
    if (c.style) {
      EXPECT_TRUE(shown.ends_with("\x1b[2 q" + std::string(terminal::kModesGivenBack)))
          << testing::PrintToString(shown.substr(shown.size() - 30));
    }
  }
}

// A file transfer's wait acts on the signals: a termination ends it, SIGINT
// breaks it, a resize repaints and it goes on. A standard input on a pipe is
// the input to come, not keys: its Ctrl-C byte is not read there.
TEST(SeamHost, ATransfersWaitActsOnSignals) {
  constexpr int kFile = 3;
  const struct {
    const char* name;
    bool piped;  // standard input and output pipes
    int signo;   // at the wait; 0: none
    const char* typed;
    const char* ends;  // "ready", "break" or the status
    std::size_t unread;
  } cases[] = {
      {"SIGTERM", false, SIGTERM, "", "143", 0},
      {"SIGHUP", false, SIGHUP, "", "129", 0},
      {"SIGINT", false, SIGINT, "", "break", 0},
      {"a resize", false, SIGWINCH, "", "ready", 0},
      {"piped, SIGTERM", true, SIGTERM, "", "143", 0},
      {"piped, SIGINT", true, SIGINT, "", "break", 0},
      {"piped, Ctrl-C in the input", true, 0, "\x03", "ready", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    if (!c.piped) make_dialogue_terminal(fake);
    fake.arrive(0, Ms(0), c.typed);
    fake.arrive(0, Ms(100000), "");  // a pipe stays open
    fake.arrive(kFile, Ms(50), "bytes");
    const auto host = host::Host::open();
    if (!c.piped) draw_question(*host, fake);
    if (c.signo != 0) fake.signal_at_wait(fake.waits().size() + 1, c.signo);
    std::string ends = "ready";
    try {
      EXPECT_TRUE(host->until_ready(kFile, os::kReadable));
    } catch (const Break&) {
      ends = "break";
    } catch (const Terminated& terminated) {
      ends = std::to_string(exit_status(Ending::Signalled, terminated.signal));
    }
    EXPECT_EQ(ends, c.ends);
    host->restore();
    EXPECT_EQ(fake.unread(0), c.unread);
  }
}

// What an abort or a fault sends the terminal from its handler follows the
// last frame: the scroll region reset, the cursor on the row below the
// output, the cursor style found given back (none where none was told),
// keypad mode and bracketed paste off. Before the first frame nothing was
// drawn, and it sends nothing.
TEST(SeamHost, AFaultsEndFollowsTheLastFrame) {
  const std::string given_back(terminal::kModesGivenBack);
  const struct {
    const char* name;
    const char* answers;
    int lines;  // printed below the question; -1: nothing drawn
    std::string end;
  } cases[] = {
      {"nothing drawn", "\x1bP1$r2 q\x1b\\\x1b[?62c", -1, ""},
      {"the question", "\x1bP1$r2 q\x1b\\\x1b[?62c", 0, "\x1b[r\x1b[2H\x1b[2 q" + given_back},
      {"three lines below", "\x1bP1$r2 q\x1b\\\x1b[?62c", 3, "\x1b[r\x1b[5H\x1b[2 q" + given_back},
      {"no style told", "\x1b[?62c", 0, "\x1b[r\x1b[2H" + given_back},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    make_dialogue_terminal(fake, c.answers);
    fake.arrive(0, Ms(10), "k");
    const auto host = host::Host::open();
    EXPECT_EQ(host->keyboard().wait_key(), ch('k'));  // the answers are in
    if (c.lines >= 0) draw_question(*host, fake, c.lines);
    EXPECT_EQ(fake.fatal_end_bytes(), c.end);
    host->restore();
  }
}

// The wait for the size of a terminal of 0x0 comes before anything is
// drawn or changed: a signal meanwhile ends the process by its default
// action, the terminal exactly as found.
TEST(SeamHost, ASignalDuringTheSizeWait) {
  for (const int signo : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    FakeOs fake;
    const os::Use use(fake);
    fake.set_environment("TERM", "xterm");
    fake.make_terminal(0);
    fake.make_terminal(1, {0, 0});
    const os::Modes found = fake.modes(0);
    fake.signal_at_wait(1, signo);
    EXPECT_THROW((void)host::Host::open(), std::runtime_error);
    EXPECT_EQ(fake.died_by(), signo);
    ASSERT_EQ(fake.waits().size(), 1u);
    EXPECT_EQ(fake.waits()[0].why, os::Wait::Size);
    EXPECT_EQ(fake.written(1), "");
    EXPECT_EQ(fake.modes(0).c_lflag, found.c_lflag);
  }
}

}  // namespace
}  // namespace mero

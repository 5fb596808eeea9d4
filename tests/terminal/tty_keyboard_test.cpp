#include "terminal/tty_keyboard.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "support/keys.h"
#include "support/pipe.h"
#include "support/pty.h"
#include "support/scripted_interrupts.h"
#include "support/wait_until.h"
#include "terminal/raw_mode.h"

namespace mero::terminal {
namespace {

// Bytes waiting on the keyboard's side, not yet read.
int unread(const Pty& pty) {
  int count = 0;
  return ioctl(pty.slave(), FIONREAD, &count) == 0 ? count : -1;
}

// A keyboard on the slave side of a pty in raw mode.
class TtyKeyboardTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(raw_.enter()); }

  // Types `bytes` and waits until all of them wait on the keyboard's side,
  // so that one read takes them together.
  void type_all_ahead(std::string_view bytes) {
    const int before = unread(pty_);
    pty_.type(bytes);
    ASSERT_TRUE(wait_until([&] { return unread(pty_) == before + static_cast<int>(bytes.size()); }));
  }

  std::vector<Key> wait_keys(std::size_t count) {
    std::vector<Key> keys;
    while (keys.size() < count) keys.push_back(keyboard_.wait_key());
    return keys;
  }

  Pty pty_;
  RawMode raw_{pty_.slave()};
  ScriptedInterrupts interrupts_{[](int signo) -> std::optional<Key> {
    if (signo == SIGINT) return Key::ctrl_break();
    throw Terminated{signo};
  }};
  TtyKeyboard keyboard_{pty_.slave(), &interrupts_};
};

// A refused paste goes from the keys already queued to those of later
// reads, up to its end; the keyboard knows all the while that it goes on.
TEST_F(TtyKeyboardTest, ARefusedPasteGoesToItsEndAcrossReads) {
  type_all_ahead("\x1b[200~abc");
  EXPECT_EQ(keyboard_.wait_key(), pasted(ch('a')));
  EXPECT_TRUE(keyboard_.paste_goes_on(1));
  keyboard_.refuse_paste(1);
  EXPECT_EQ(keyboard_.poll_key(), std::nullopt);
  type_all_ahead("def\r");
  EXPECT_EQ(keyboard_.poll_key(), std::nullopt);
  EXPECT_TRUE(keyboard_.paste_goes_on(1));
  type_all_ahead("\x1b[201~g");
  EXPECT_EQ(keyboard_.wait_key(), ch('g'));
  EXPECT_FALSE(keyboard_.paste_goes_on(1));
}

TEST_F(TtyKeyboardTest, APasteGivesEveryKeyInOrder) {
  std::string paste;
  std::vector<Key> expected;
  for (int i = 0; i < 255; ++i) {
    const auto c = static_cast<std::uint8_t>('!' + i % 90);
    paste += static_cast<char>(c);
    expected.push_back(ch(c));
  }
  paste += "\x1b[1;5D\xc3\xa9\x7f\r";
  for (Key key : {Key::scan(115), ch(0x82), ch(8), ch(13)}) expected.push_back(key);
  pty_.type(paste);
  EXPECT_EQ(wait_keys(expected.size()), expected);
}

TEST_F(TtyKeyboardTest, LoneEscArrivesOnceNothingFollows) {
  pty_.type("\x1b");
  EXPECT_EQ(keyboard_.wait_key(), ch(27));
  pty_.type("\x1bOA");
  EXPECT_EQ(keyboard_.wait_key(), Key::scan(72));
}

TEST_F(TtyKeyboardTest, PollNeverWaits) {
  EXPECT_EQ(keyboard_.poll_key(), std::nullopt);
  pty_.type_ahead("q");
  EXPECT_EQ(keyboard_.poll_key(), ch('q'));
  EXPECT_EQ(keyboard_.poll_key(), std::nullopt);
}

// A read that brought one key is a typist's: the poll behind it says none
// at once, and the key typed meanwhile is the next wait's, not lost.
TEST_F(TtyKeyboardTest, AfterALoneKeyThePollSaysNoneAndTheWaitGivesTheNext) {
  const struct {
    const char* bytes;
    Key key;
  } lone_keys[] = {{"a", ch('a')}, {"\x1b[A", sc(72)}, {"\xc3\xa9", ch(0x82)}};
  for (const auto& lone : lone_keys) {
    SCOPED_TRACE(lone.bytes);
    type_all_ahead(lone.bytes);
    EXPECT_EQ(keyboard_.wait_key(), lone.key);
    type_all_ahead("z");
    ASSERT_EQ(keyboard_.poll_key(), std::nullopt);
    EXPECT_EQ(keyboard_.wait_key(), ch('z'));
  }
}

// Keys that came several to a read are a paste or typed ahead, which may go
// on: each is given by the poll, and the poll behind them asks again.
TEST_F(TtyKeyboardTest, AfterSeveralKeysThePollAsksTheTerminalAgain) {
  type_all_ahead("abc");
  EXPECT_EQ(keyboard_.poll_key(), ch('a'));
  EXPECT_EQ(keyboard_.poll_key(), ch('b'));
  EXPECT_EQ(keyboard_.poll_key(), ch('c'));
  type_all_ahead("d");
  EXPECT_EQ(keyboard_.poll_key(), ch('d'));
  type_all_ahead("e");
  EXPECT_EQ(keyboard_.poll_key(), std::nullopt);  // d came alone
  EXPECT_EQ(keyboard_.poll_key(), ch('e'));       // only the one poll is spared
}

TEST_F(TtyKeyboardTest, AnInterruptAfterALoneKeyIsTheNextWaitsKey) {
  pty_.type("a");
  EXPECT_EQ(keyboard_.wait_key(), ch('a'));
  interrupts_.send(SIGINT);
  ASSERT_EQ(keyboard_.poll_key(), std::nullopt);
  EXPECT_EQ(keyboard_.wait_key(), Key::ctrl_break());
}

// The start of a sequence read alone gives no key and spares no poll; the
// read that ends it gives one key. The sequence must be ended within the
// decoder's timeout, which a loaded machine may miss: such a try proves
// nothing and is made again.
TEST_F(TtyKeyboardTest, ASequenceSplitAcrossReadsIsOneKey) {
  for (int tries = 0; tries < 20; ++tries) {
    type_all_ahead("\x1b[");
    const auto start = std::chrono::steady_clock::now();
    const auto first = keyboard_.poll_key();
    type_all_ahead("A");
    const Key key = keyboard_.wait_key();
    if (std::chrono::steady_clock::now() - start >= KeyDecoder::kSequenceByteTime) {
      keyboard_.discard_keys();
      continue;
    }
    EXPECT_EQ(first, std::nullopt);
    EXPECT_EQ(key, sc(72));
    type_all_ahead("z");
    ASSERT_EQ(keyboard_.poll_key(), std::nullopt);
    EXPECT_EQ(keyboard_.wait_key(), ch('z'));
    return;
  }
  GTEST_SKIP() << "no try ended the sequence within the decoder's timeout";
}

TEST_F(TtyKeyboardTest, DiscardDropsTypedAheadKeys) {
  pty_.type_ahead("abc");
  EXPECT_EQ(keyboard_.poll_key(), ch('a'));  // the rest is queued or still in the terminal
  keyboard_.discard_keys();
  pty_.type("d");
  EXPECT_EQ(keyboard_.wait_key(), ch('d'));
}

// Keys typed ahead that the keyboard never read are still in the terminal:
// the discard must flush them there too, or they answer the next question.
TEST_F(TtyKeyboardTest, DiscardDropsKeysStillInTheTerminal) {
  pty_.type_ahead("abc");
  keyboard_.discard_keys();
  pty_.type("d");
  EXPECT_EQ(keyboard_.wait_key(), ch('d'));
}

TEST_F(TtyKeyboardTest, AnswersAmongTypedKeysGiveNoKeyAndTheStyleIsHeard) {
  std::vector<int> heard;
  keyboard_.await_replies([&](std::uint8_t style) { heard.push_back(style); });
  pty_.type("a\x1bP1$r2 q\x1b\\b\x1b[?62;22cc");
  EXPECT_EQ(wait_keys(3), (std::vector<Key>{ch('a'), ch('b'), ch('c')}));
  EXPECT_EQ(heard, std::vector<int>{2});
}

// At the end an answer still on its way is read, and no further: what is
// typed behind it stays for the shell.
TEST_F(TtyKeyboardTest, SettlingReadsUpToTheLastAnswerOnly) {
  std::vector<int> heard;
  keyboard_.await_replies([&](std::uint8_t style) { heard.push_back(style); });
  pty_.type_ahead("x\x1bP1$r6 q\x1b\\\x1b[?6cls\r");
  keyboard_.settle_replies();
  EXPECT_EQ(heard, std::vector<int>{6});
  EXPECT_EQ(unread(pty_), 3);
  EXPECT_EQ(keyboard_.poll_key(), ch('x'));  // read meanwhile, still queued
}

TEST_F(TtyKeyboardTest, SettlingGivesUpOnASilentTerminal) {
  keyboard_.await_replies([](std::uint8_t) {});
  pty_.type_ahead("ls");
  keyboard_.settle_replies();  // returns once the answers are overdue
  EXPECT_EQ(unread(pty_), 0);   // typed keys are taken while an answer may still come
  keyboard_.settle_replies();
  EXPECT_EQ(keyboard_.poll_key(), ch('l'));
}

TEST_F(TtyKeyboardTest, SettlingWithoutQuestionsReadsNothing) {
  pty_.type_ahead("ls");
  keyboard_.settle_replies();
  EXPECT_EQ(unread(pty_), 2);
}

TEST_F(TtyKeyboardTest, InterruptGivesCtrlBreak) {
  interrupts_.send(SIGINT);
  EXPECT_EQ(keyboard_.wait_key(), Key::ctrl_break());
}

// A SIGINT that arrived before the keys were discarded is a key typed ahead.
TEST_F(TtyKeyboardTest, DiscardDropsAWaitingCtrlBreak) {
  interrupts_.send(SIGINT);
  keyboard_.discard_keys();
  EXPECT_EQ(keyboard_.poll_key(), std::nullopt);
  pty_.type("k");
  EXPECT_EQ(keyboard_.wait_key(), ch('k'));
}

TEST_F(TtyKeyboardTest, TerminatingInterruptThrows) {
  interrupts_.send(SIGQUIT);
  try {
    keyboard_.wait_key();
    ADD_FAILURE() << "wait_key returned";
  } catch (const Terminated& terminated) {
    EXPECT_EQ(terminated.signal, SIGQUIT);
  }
}

TEST_F(TtyKeyboardTest, HangUpEndsTheRunAsSighup) {
  pty_.close_master();
  try {
    keyboard_.wait_key();
    ADD_FAILURE() << "wait_key returned";
  } catch (const Terminated& terminated) {
    EXPECT_EQ(terminated.signal, SIGHUP);
  }
}

// A read that gives the end of the input (as a terminal that has hung up
// may) is a hangup too, whatever errno held from some earlier call.
TEST(TtyKeyboardEnd, EndOfInputIsAHangupWhateverErrnoHeld) {
  for (const int stale : {0, EINTR, EAGAIN}) {
    SCOPED_TRACE(std::strerror(stale));
    Pipe pipe;
    pipe.close_write_end();
    TtyKeyboard keyboard(pipe.read_end(), nullptr);
    errno = stale;
    try {
      (void)keyboard.poll_key();
      ADD_FAILURE() << "the end of the input went unseen";
    } catch (const Terminated& terminated) {
      EXPECT_EQ(terminated.signal, SIGHUP);
    }
  }
}

// Enter typed before the program took the terminal reached it as LF: it is
// still Enter. An LF typed in raw mode is Ctrl-J.
TEST(TtyKeyboardTypedAhead, EnterTypedBeforeRawModeIsEnter) {
  Pty pty;
  pty.type_ahead("1\rn\r");
  RawMode raw(pty.slave());
  ASSERT_TRUE(raw.enter());
  TtyKeyboard keyboard(pty.slave(), nullptr, raw.typed_ahead());
  EXPECT_EQ(keyboard.wait_key(), ch('1'));
  pty.type("\n\r");
  std::vector<Key> keys;
  while (keys.size() < 5) keys.push_back(keyboard.wait_key());
  EXPECT_EQ(keys, (std::vector<Key>{ch(13), ch('n'), ch(13), ch(10), ch(13)}));
}

}  // namespace
}  // namespace mero::terminal

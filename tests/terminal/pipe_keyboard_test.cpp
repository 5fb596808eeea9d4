/*
 * Checks how a keyboard fed from a pipe turns bytes into keys. The tests write bytes into a pipe,
 * give its read end to a PipeKeyboard and compare what wait_key and poll_key return. Closing the
 * write end is what makes the end of input appear; while it stays open, an empty pipe makes
 * poll_key return nullopt. The last tests add a scripted interrupt source, whose handler maps a
 * signal to a key, to nothing, or to an exception that leaves wait_key.
 */
#include "terminal/pipe_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "failure/failure.h"
#include "support/keys.h"
#include "support/pipe.h"
#include "support/scripted_interrupts.h"

namespace mero::terminal {
namespace {

using namespace std::string_view_literals;

// Every key up to and including the first end of input.
std::vector<Key> keys_of(std::string_view bytes) {
  Pipe pipe;
  pipe.write(bytes);
  // Without this the pipe would stay open after the last byte, and the loop below would never see
  // an end of input.
  pipe.close_write_end();
  PipeKeyboard keyboard(pipe.read_end(), nullptr);
  std::vector<Key> keys;
  // The end key is pushed before it is tested, so the result is never empty: no bytes at all give
  // just {end}.
  do {
    keys.push_back(keyboard.wait_key());
  } while (keys.back() != Key::end_of_input());
  return keys;
}

TEST(PipeKeyboard, BytesAreKeysAsTypedCharacters) {
  const Key end = Key::end_of_input();
  const struct {
    // A view carries its own length, which the case with a zero byte needs: a plain C string would
    // end there.
    std::string_view bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"a\r\nb", {ch('a'), ch(13), ch('b'), end}},   // CR LF ends one line
      {"a\nb", {ch('a'), ch(13), ch('b'), end}},     // a lone LF ends a line too
      {"a\rb", {ch('a'), ch(13), ch('b'), end}},
      {"\n\n", {ch(13), ch(13), end}},
      {"\r\r\n", {ch(13), ch(13), end}},
      {"\n\r", {ch(13), ch(13), end}},
      {"\r\n\r\n", {ch(13), ch(13), end}},
      {"\r\x7f\n", {ch(13), ch(8), ch(13), end}},   // only LF right after CR is dropped
      {"\x7f\x08", {ch(8), ch(8), end}},
      {"\x1b[A", {ch(27), ch('['), ch('A'), end}},  // no escape decoding
      {"\x03\t\x1a", {ch(3), ch(9), ch(26), end}},
      {"\xe9\xff\0"sv, {ch(0xe9), ch(0xff), ch(0), end}},
      {"", {end}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys_of(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(PipeKeyboard, CrLfSplitAcrossWritesCountsOnce) {
  Pipe pipe;
  PipeKeyboard keyboard(pipe.read_end(), nullptr);
  pipe.write("x\r");
  EXPECT_EQ(keyboard.wait_key(), ch('x'));
  EXPECT_EQ(keyboard.wait_key(), ch(13));
  // The CR has already given its key, without waiting to see whether an LF follows.
  EXPECT_EQ(keyboard.poll_key(), std::nullopt);
  // The LF arrives in a later write and is still dropped, so the keyboard has to remember the CR
  // between calls.
  pipe.write("\ny");
  EXPECT_EQ(keyboard.wait_key(), ch('y'));
}

TEST(PipeKeyboard, EndOfInputAgainOnEveryLaterCall) {
  Pipe pipe;
  pipe.write("z");
  pipe.close_write_end();
  PipeKeyboard keyboard(pipe.read_end(), nullptr);
  EXPECT_EQ(keyboard.poll_key(), ch('z'));
  EXPECT_EQ(keyboard.wait_key(), Key::end_of_input());
  EXPECT_EQ(keyboard.wait_key(), Key::end_of_input());
  EXPECT_EQ(keyboard.poll_key(), Key::end_of_input());
  EXPECT_EQ(keyboard.wait_key(), Key::end_of_input());
}

TEST(PipeKeyboard, PollGivesNothingAtOnceOnAnOpenEmptyPipe) {
  Pipe pipe;
  PipeKeyboard keyboard(pipe.read_end(), nullptr);
  EXPECT_EQ(keyboard.poll_key(), std::nullopt);
  pipe.write("k");
  EXPECT_EQ(keyboard.wait_key(), ch('k'));
  EXPECT_EQ(keyboard.poll_key(), std::nullopt);
}

TEST(PipeKeyboard, ReadsNoFurtherThanTheKeysItGave) {
  Pipe pipe;
  pipe.write("ab\r\ncd");
  PipeKeyboard keyboard(pipe.read_end(), nullptr);
  EXPECT_EQ(keyboard.wait_key(), ch('a'));
  EXPECT_EQ(keyboard.wait_key(), ch('b'));
  EXPECT_EQ(keyboard.wait_key(), ch(13));
  // Larger than the 3 bytes expected, so that surplus bytes would show up in the count.
  char rest[8] = {};
  // Of the 6 bytes written, 'a', 'b' and CR are consumed. The LF stays in the pipe, because it is
  // only dropped when the next key is read.
  ASSERT_EQ(read(pipe.read_end(), rest, sizeof rest), 3);
  EXPECT_EQ(std::string(rest, 3), "\ncd");
}

TEST(PipeKeyboard, WakesForAnInterruptWhileWaiting) {
  Pipe pipe;
  ScriptedInterrupts interrupts([](int signo) -> std::optional<Key> {
    if (signo == SIGINT) return Key::ctrl_break();
    return std::nullopt;
  });
  PipeKeyboard keyboard(pipe.read_end(), &interrupts);
  interrupts.send(SIGWINCH);  // acted on, gives no key
  interrupts.send(SIGINT);
  EXPECT_EQ(keyboard.wait_key(), Key::ctrl_break());
  // One SIGINT gives one key, and the SIGWINCH leaves none behind.
  EXPECT_EQ(keyboard.poll_key(), std::nullopt);
}

// A SIGINT that arrived before the keys were discarded is a key typed
// ahead; the bytes of the stream are not, they are the keys still to come.
TEST(PipeKeyboard, DiscardDropsAWaitingCtrlBreakButNotTheStream) {
  Pipe pipe;
  ScriptedInterrupts interrupts([](int signo) -> std::optional<Key> {
    if (signo == SIGINT) return Key::ctrl_break();
    return std::nullopt;
  });
  PipeKeyboard keyboard(pipe.read_end(), &interrupts);
  interrupts.send(SIGINT);
  pipe.write("k");
  keyboard.discard_keys();
  EXPECT_EQ(keyboard.wait_key(), Key::character('k'));
}

TEST(PipeKeyboard, TerminatingInterruptEndsTheWait) {
  Pipe pipe;
  ScriptedInterrupts interrupts([](int signo) -> std::optional<Key> { throw Terminated{signo}; });
  PipeKeyboard keyboard(pipe.read_end(), &interrupts);
  // The signal may come before or during the wait; the outcome must be the same.
  std::thread sender([&] { interrupts.send(SIGTERM); });
  try {
    keyboard.wait_key();
    ADD_FAILURE() << "wait_key returned";
  } catch (const Terminated& terminated) {
    EXPECT_EQ(terminated.signal, SIGTERM);
  }
  // The lambda refers to interrupts, and destroying a thread that is still joinable would
  // terminate the program.
  sender.join();
}

}  // namespace
}  // namespace mero::terminal

#include "terminal/raw_mode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/pipe.h"
#include "support/pty.h"
#include "support/run_program.h"

namespace mero::terminal {
namespace {

termios state_of(int fd) {
  termios state{};
  EXPECT_EQ(tcgetattr(fd, &state), 0);
  return state;
}

TEST(RawMode, SwitchesOffEchoLineEditingSignalKeysAndFlowControl) {
  Pty pty;
  // Every input flag that raw mode takes off is on first: a fresh pty has
  // ISTRIP and INLCR off, and a test from there would see nothing.
  termios cooked = state_of(pty.slave());
  cooked.c_iflag |= IXON | ICRNL | INLCR | IGNCR | ISTRIP;
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &cooked), 0);
  const termios before = state_of(pty.slave());
  ASSERT_TRUE(before.c_lflag & ICANON);  // a fresh pty starts cooked
  RawMode raw(pty.slave());
  ASSERT_TRUE(raw.enter());
  const termios now = state_of(pty.slave());
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(now.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(now.c_oflag, before.c_oflag);  // output processing as found
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_cc[VMIN], 1);
  EXPECT_EQ(now.c_cc[VTIME], 0);
}

TEST(RawMode, RestoreGivesBackTheStateExactlyAndIsIdempotent) {
  Pty pty;
  termios odd = state_of(pty.slave());
  odd.c_oflag &= ~tcflag_t(OPOST);  // a state unlike the default, to see it kept
  odd.c_cc[VERASE] = 8;
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &odd), 0);
  const termios before = state_of(pty.slave());

  RawMode raw(pty.slave());
  ASSERT_TRUE(raw.enter());
  ASSERT_TRUE(raw.enter());
  EXPECT_FALSE(same_terminal_modes(state_of(pty.slave()), before));
  raw.restore();
  EXPECT_TRUE(same_terminal_modes(state_of(pty.slave()), before));
  raw.restore();
  EXPECT_TRUE(same_terminal_modes(state_of(pty.slave()), before));
}

TEST(RawMode, EnteringAgainStartsFromTheFirstSavedState) {
  Pty pty;
  const termios before = state_of(pty.slave());
  RawMode raw(pty.slave());
  ASSERT_TRUE(raw.enter());
  raw.restore();
  // Meanwhile someone (a shell after a stop) leaves the terminal raw.
  const termios raw_state = os::raw_from(before);
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &raw_state), 0);
  ASSERT_TRUE(raw.enter());
  raw.restore();
  EXPECT_TRUE(same_terminal_modes(state_of(pty.slave()), before));
}

TEST(RawMode, DestructorRestores) {
  Pty pty;
  const termios before = state_of(pty.slave());
  {
    RawMode raw(pty.slave());
    ASSERT_TRUE(raw.enter());
  }
  EXPECT_TRUE(same_terminal_modes(state_of(pty.slave()), before));
}

TEST(RawMode, KeysTypedBeforeEnteringAreKept) {
  Pty pty;
  pty.type_ahead("typed ahead\n");
  RawMode raw(pty.slave());
  ASSERT_TRUE(raw.enter());
  char bytes[64] = {};
  const ssize_t count = read(pty.slave(), bytes, sizeof bytes);
  ASSERT_GT(count, 0);
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(count)), "typed ahead\n");
}

// What was typed before is counted, the line still unfinished in canonical
// mode too; keys typed later are not.
TEST(RawMode, CountsTheBytesTypedAhead) {
  Pty pty;
  pty.type_ahead("1\rno");  // the terminal makes the Enter an LF
  RawMode raw(pty.slave());
  ASSERT_TRUE(raw.enter());
  EXPECT_EQ(raw.typed_ahead().bytes, 4u);
  EXPECT_TRUE(raw.typed_ahead().enter_as_lf);
  raw.restore();
  pty.type("more");
  ASSERT_TRUE(raw.enter());
  EXPECT_EQ(raw.typed_ahead().bytes, 4u);
}

TEST(RawMode, EnterStaysCrWhereTheTerminalKeptIt) {
  Pty pty;
  termios found = state_of(pty.slave());
  found.c_iflag &= ~tcflag_t(ICRNL);
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &found), 0);
  pty.type_ahead("1\r\n");  // without ICRNL the CR ends no line: the LF does
  RawMode raw(pty.slave());
  ASSERT_TRUE(raw.enter());
  EXPECT_EQ(raw.typed_ahead().bytes, 3u);
  EXPECT_FALSE(raw.typed_ahead().enter_as_lf);
}

TEST(RawMode, NothingTypedAhead) {
  Pty pty;
  RawMode raw(pty.slave());
  ASSERT_TRUE(raw.enter());
  EXPECT_EQ(raw.typed_ahead().bytes, 0u);
}

TEST(RawMode, NoTerminalNoRawMode) {
  Pipe pipe;
  RawMode raw(pipe.read_end());
  EXPECT_FALSE(raw.enter());
  EXPECT_EQ(raw.saved(), nullptr);
  EXPECT_TRUE(raw.restore());  // nothing to give back
}

}  // namespace
}  // namespace mero::terminal

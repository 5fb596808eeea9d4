#include "terminal/tty_display.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/pty.h"
#include "support/run_program.h"
#include "support/vterm_screen.h"
#include "support/wait_until.h"
#include "support/write_recorder.h"

namespace mero::terminal {
namespace {

TEST(TtyDisplay, ShowSendsTheFrameInOneWrite) {
  WriteRecorder writes;
  TtyDisplay display(writes.fd(), 120, 40);
  Screen screen(120, 40);
  screen.clear();
  for (int r = 1; r <= 39; ++r) {
    for (int c = 1; c <= 120; ++c) screen.put(r, c, static_cast<std::uint8_t>(0x80 + (r + c) % 128));
  }
  screen.set_cursor(39, 120);
  display.show(screen);
  const auto sent = writes.take();
  ASSERT_EQ(sent.size(), 1u);
  VtermScreen vt(40, 120);
  vt.feed(sent[0]);
  EXPECT_EQ(vt.cell_text(1, 1), "\u00E9");  // byte 0x82
  EXPECT_EQ(vt.cell_text(39, 120), "\u0192");  // byte 0x9F
  EXPECT_EQ(vt.cursor_row(), 39);
  EXPECT_EQ(vt.cursor_column(), 120);

  display.show(screen);  // nothing changed: nothing written
  EXPECT_TRUE(writes.take().empty());
}

TEST(TtyDisplay, BellWaitsForTheNextShow) {
  WriteRecorder writes;
  TtyDisplay display(writes.fd(), 20, 5);
  Screen screen(20, 5);
  screen.clear();
  display.show(screen);
  writes.take();

  display.bell();
  display.bell();
  EXPECT_TRUE(writes.take().empty());
  screen.put(1, 1, 'a');
  screen.set_cursor(1, 2);
  display.show(screen);
  EXPECT_EQ(writes.take(), std::vector<std::string>{"a\a\a"});
  display.show(screen);
  EXPECT_TRUE(writes.take().empty());
}

TEST(TtyDisplay, ReleaseResumeAndResizeWriteAtOnce) {
  WriteRecorder writes;
  TtyDisplay display(writes.fd(), 20, 5);
  Screen screen(20, 5);
  screen.clear();
  screen.put(2, 1, 'x');
  screen.set_cursor(2, 2);
  display.show(screen);
  VtermScreen vt(5, 20);
  for (const auto& w : writes.take()) vt.feed(w);

  display.release();
  auto sent = writes.take();
  ASSERT_EQ(sent.size(), 1u);
  vt.feed(sent[0]);
  EXPECT_EQ(vt.cursor_shape(), VtermCursorShape::Block);
  EXPECT_EQ(vt.cursor_row(), 2);
  EXPECT_EQ(vt.cursor_column(), 2);

  vt.feed("\x1b[H\x1b[2Jshell");
  display.resume();
  sent = writes.take();
  ASSERT_EQ(sent.size(), 1u);
  vt.feed(sent[0]);
  EXPECT_TRUE(screen_shows(vt, {"", "x"}));

  vt.resize(3, 10);
  display.resize(10, 3);
  sent = writes.take();
  ASSERT_EQ(sent.size(), 1u);
  vt.feed(sent[0]);
  EXPECT_TRUE(screen_shows(vt, {"", "x"}));
}

// A display on a pseudo-terminal, and what a terminal on its other side
// shows of what comes out there.
class PtyDisplay {
 public:
  PtyDisplay() : pty_(6, 20), vt_(6, 20) {
    fcntl(pty_.master(), F_SETFL, fcntl(pty_.master(), F_GETFL) | O_NONBLOCK);
  }

  // As `stty opost onlcr` or `stty -opost` from another process.
  void set_output_processing(bool on) const {
    termios modes{};
    ASSERT_EQ(tcgetattr(pty_.slave(), &modes), 0);
    if (on) {
      modes.c_oflag |= OPOST | ONLCR;
    } else {
      modes.c_oflag &= ~tcflag_t(OPOST);
    }
    ASSERT_EQ(tcsetattr(pty_.slave(), TCSANOW, &modes), 0);
  }
  int fd() const { return pty_.slave(); }

  // What came out since the last call, once its last byte is `last`.
  std::string take(char last) {
    std::string out;
    const bool arrived = wait_until([&] {
      char buffer[4096];
      for (ssize_t got; (got = read(pty_.master(), buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(got));
      }
      return out.ends_with(last);
    });
    EXPECT_TRUE(arrived) << visible(out);
    vt_.feed(out);
    return out;
  }
  const VtermScreen& vt() const { return vt_; }

 private:
  Pty pty_;
  VtermScreen vt_;
};

// A LF reaches the start of the next row alone only where the terminal turns
// it into CR LF. That is read from the terminal's modes when the display is
// made and again when it takes the terminal back after a stop, as the user
// may have changed them meanwhile: a LF alone on a terminal that no longer
// adds the CR would leave the next glyph in the column above it.
TEST(TtyDisplay, LineFeedsFollowTheTerminalsOutputProcessing) {
  PtyDisplay terminal;
  terminal.set_output_processing(true);
  TtyDisplay display(terminal.fd(), 20, 6);
  display.keep_found_style(2);
  Screen screen(20, 6);
  screen.clear();
  screen.put(2, 9, 'A');
  screen.put(2, 10, 'B');
  screen.set_cursor(2, 11);
  display.show(screen);
  terminal.take('q');  // the end of the cursor's shape
  // The cursor stands after B; each step draws a glyph at the start of the
  // row below and leaves the cursor after it.
  const struct {
    bool stop;               // the terminal given back and taken again first
    bool output_processing;  // set during that stop
    char glyph;
  } steps[] = {{false, true, 'C'}, {true, false, 'D'}, {true, true, 'E'}};
  int row = 2;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.glyph);
    if (step.stop) {
      display.release();
      terminal.take('>');  // the end of keypad transmit mode off
      terminal.set_output_processing(step.output_processing);
      display.resume();
      terminal.take('q');
    }
    ++row;
    screen.put(row, 1, static_cast<std::uint8_t>(step.glyph));
    screen.set_cursor(row, 2);
    display.show(screen);
    EXPECT_EQ(visible(terminal.take(step.glyph)), visible("\r\n" + std::string(1, step.glyph)));
    EXPECT_EQ(terminal.vt().cell_text(row, 1), std::string(1, step.glyph)) << terminal.vt().dump();
    EXPECT_EQ(terminal.vt().cursor_row(), row);
    EXPECT_EQ(terminal.vt().cursor_column(), 2);
  }
}

// A terminal that went away is no error of the run: nothing is raised.
TEST(TtyDisplay, AVanishedTerminalIsIgnored) {
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  {
    WriteRecorder writes;
    TtyDisplay display(writes.fd(), 20, 5);
    writes.close_reader();
    Screen screen(20, 5);
    screen.clear();
    screen.put(1, 1, 'a');
    display.bell();
    EXPECT_NO_THROW(display.show(screen));
    EXPECT_NO_THROW(display.release());
  }
  TtyDisplay closed(-1, 20, 5);
  Screen screen(20, 5);
  screen.clear();
  EXPECT_NO_THROW(closed.show(screen));
  std::signal(SIGPIPE, old_handler);
}

}  // namespace
}  // namespace mero::terminal

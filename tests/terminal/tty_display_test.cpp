#include "terminal/tty_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/vterm_screen.h"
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

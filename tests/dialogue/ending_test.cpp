#include "dialogue/ending.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dialogue/console.h"
#include "dialogue/file_branches.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "failure/report.h"
#include "support/fake_display.h"
#include "support/fake_keyboard.h"

namespace mero {
namespace {

constexpr char kHitAnyKey[] = "\r\nHit any key to return to system";

// File branches that only close, noting what the output held by then.
class ClosingFiles : public FileBranches {
 public:
  explicit ClosingFiles(const RecordingDisplay& display) : display_(display) {}

  Text read_source_file(Console&) override { return {}; }
  Text read_encoded_file(Console&) override { return {}; }
  void save_result_file(Console&, const Text&) override {}
  void close_all() noexcept override {
    ++closes;
    output_at_close = display_.transcript();
  }

  int closes = 0;
  std::string output_at_close;

 private:
  const RecordingDisplay& display_;
};

// A keyboard that notes what had been written and shown when the end threw
// the typed-ahead keys away and when it began to wait; it can also be told
// that a terminating signal arrives during the wait.
class WatchedKeyboard : public ScriptedKeyboard {
 public:
  explicit WatchedKeyboard(const RecordingDisplay& display) : display_(display) {}

  void discard_keys() override {
    output_at_discard = display_.transcript();
    ScriptedKeyboard::discard_keys();
  }
  Key wait_key() override {
    shown_at_wait = display_.shown_row(display_.shown().cursor_row());
    if (signal_during_wait != 0) throw Terminated{signal_during_wait};
    return ScriptedKeyboard::wait_key();
  }

  std::string output_at_discard;
  std::string shown_at_wait;
  int signal_during_wait = 0;

 private:
  const RecordingDisplay& display_;
};

// A clock whose time passes at once. While it "sleeps", the keys in
// `typed_meanwhile` arrive, each string one batch.
class InstantClock : public Clock {
 public:
  explicit InstantClock(ScriptedKeyboard& keyboard) : keyboard_(keyboard) {}

  void sleep_for(std::chrono::milliseconds duration) override {
    slept += duration;
    for (const std::string& keys : typed_meanwhile) keyboard_.then_typed(keys);
    typed_meanwhile.clear();
  }

  std::chrono::milliseconds slept{0};
  std::vector<std::string> typed_meanwhile;

 private:
  ScriptedKeyboard& keyboard_;
};

// One end of a run on an 80x25 console.
struct Rig {
  int end(const RunEnd& how, bool interactive) {
    return end_run(how, console, files, interactive, clock);
  }

  RecordingDisplay display;
  WatchedKeyboard keyboard{display};
  InstantClock clock{keyboard};
  Console console{display, keyboard, 80, 25};
  ClosingFiles files{display};
};

const Failure kNotFound{failure::kFileNotFound, {13, 0x4C}};
const std::string kNotFoundReport =
    "\r\nFile not found in module MERO     at address 000D:004C\r\n";

RunEnd failed(const Failure& failure) { return RunEnd{RunEnd::Kind::Failed, failure, 0}; }
RunEnd broken() { return RunEnd{RunEnd::Kind::Broken, {}, 0}; }
RunEnd signalled(int signal) { return RunEnd{RunEnd::Kind::Signalled, {}, signal}; }

TEST(EndRun, OutputStatusAndKeyWaitForEachEnd) {
  const struct {
    const char* name;
    RunEnd how;
    bool interactive;
    std::string output;  // all written to standard output
    std::string before_close;
    int status;
    int waits;
  } cases[] = {
      {"normal", RunEnd{}, true, "", "", 0, 0},
      {"failure, redirected", failed(kNotFound), false, kNotFoundReport, kNotFoundReport, 1, 0},
      {"failure, console", failed(kNotFound), true,
       kNotFoundReport + kHitAnyKey + "\r\n", kNotFoundReport, 1, 1},
      {"break, redirected", broken(), false, "*Break*\n", "*Break*\n", 130, 0},
      {"break, console", broken(), true, std::string("*Break*") + kHitAnyKey + "\r\n",
       "*Break*", 130, 1},
      {"SIGTERM", signalled(15), true, "", "", 143, 0},
      {"SIGHUP, redirected", signalled(1), false, "", "", 129, 0},
      // The output refused a write: nothing more is reported, nothing awaited.
      {"output refused", RunEnd{RunEnd::Kind::OutputFailed, {}, 0, 28}, true, "", "", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.keyboard.then_typed("k");

    EXPECT_EQ(rig.end(c.how, c.interactive), c.status);
    EXPECT_EQ(rig.display.transcript(), c.output);
    EXPECT_EQ(rig.files.closes, 1);
    EXPECT_EQ(rig.files.output_at_close, c.before_close);
    EXPECT_EQ(rig.keyboard.wait_calls(), c.waits);
    EXPECT_GT(rig.display.shows(), 0) << "the last screen was never shown";
  }
}

TEST(EndRun, KeysTypedBeforeTheWaitDoNotAnswerIt) {
  Rig rig;
  rig.keyboard.then_typed("ab").then_typed("c");
  EXPECT_EQ(rig.end(failed(kNotFound), true), 1);
  EXPECT_EQ(rig.keyboard.output_at_discard, kNotFoundReport + kHitAnyKey);
  EXPECT_EQ(rig.keyboard.discarded_keys(), 2u);
  EXPECT_EQ(rig.keyboard.wait_calls(), 1);
  EXPECT_TRUE(rig.keyboard.exhausted()) << "the key typed after the wait began was not taken";
  EXPECT_EQ(rig.keyboard.shown_at_wait, "Hit any key to return to system")
      << "the wait began before its message was on the screen";
}

// The wait begins after a short pause, so that keys still being typed when
// the run failed are thrown away with the rest.
TEST(EndRun, KeysTypedDuringThePauseDoNotAnswerTheWait) {
  Rig rig;
  rig.clock.typed_meanwhile = {"xy", "z"};
  EXPECT_EQ(rig.end(failed(kNotFound), true), 1);
  EXPECT_GT(rig.clock.slept.count(), 0);
  EXPECT_EQ(rig.keyboard.discarded_keys(), 2u);
  EXPECT_TRUE(rig.keyboard.exhausted()) << "the key typed after the wait began was not taken";

  Rig redirected;  // no wait, no pause
  EXPECT_EQ(redirected.end(failed(kNotFound), false), 1);
  EXPECT_EQ(redirected.clock.slept.count(), 0);
}

TEST(EndRun, EndOfInputOrCtrlBreakAnswersTheWait) {
  Rig rig;
  rig.keyboard.then({Key::ctrl_break()});
  EXPECT_EQ(rig.end(broken(), true), 130);
  EXPECT_EQ(rig.display.transcript(), std::string("*Break*") + kHitAnyKey + "\r\n");

  Rig ended;  // nothing left to read: the wait gets the end of the input
  EXPECT_EQ(ended.end(failed(kNotFound), true), 1);
  EXPECT_EQ(ended.display.transcript(), kNotFoundReport + kHitAnyKey + "\r\n");
}

// On a terminal the report is shown as a console shows it: after a typed
// line an empty row, the report line, an empty row, then the wait's line.
TEST(EndRun, ReportOnTheScreenAfterATypedLine) {
  Rig rig;
  rig.console.print_line("typed.nam");
  rig.keyboard.then_typed(" ");
  rig.end(failed(kNotFound), true);
  const std::string rows[] = {
      "typed.nam", "", "File not found in module MERO     at address 000D:004C", "",
      "Hit any key to return to system", "",
  };
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(rig.display.shown_row(row), rows[row - 1]) << "row " << row;
  }
  EXPECT_EQ(rig.display.shown().cursor_row(), 6);
  EXPECT_EQ(rig.display.shown().cursor_column(), 1);
}

TEST(EndRun, BreakStandsRightBehindTheTypedText) {
  Rig rig;
  rig.console.print_inline("***");
  rig.keyboard.then_typed(" ");
  EXPECT_EQ(rig.end(broken(), true), 130);
  EXPECT_EQ(rig.display.shown_row(1), "****Break*");
  EXPECT_EQ(rig.display.shown_row(2), "Hit any key to return to system");
  EXPECT_EQ(rig.display.shown().cursor_row(), 3);
  EXPECT_EQ(rig.display.shown().cursor_column(), 1);
}

// The end of a redirected input inside a line that runs over two rows, the
// cursor moved back to its start: the report's line end starts behind the
// whole line, as "*Break*" does, and the report covers none of it.
TEST(EndRun, ReportAfterAnUnfinishedLineLeavesItWhole) {
  Rig rig;
  rig.keyboard.then_typed(std::string(100, 'a')).then({Key::scan(scan::kHome)});
  Failure failure{0, {}};
  try {
    rig.console.input_line();
    FAIL() << "the end of the input did not fail";
  } catch (const Failure& raised) {
    failure = raised;
  }
  EXPECT_EQ(failure.number, failure::kInputPastEndOfFile);
  rig.end(failed(failure), false);
  EXPECT_EQ(rig.display.shown_row(1), std::string(80, 'a'));
  EXPECT_EQ(rig.display.shown_row(2), std::string(20, 'a'));
  EXPECT_EQ(rig.display.shown_row(3).rfind("Input past end of file in module MERO", 0), 0u)
      << rig.display.shown_row(3);
}

TEST(EndRun, SignalDuringTheKeyWaitEndsWithItsStatus) {
  Rig rig;
  rig.keyboard.signal_during_wait = 1;
  const int shows_before = rig.display.shows();
  EXPECT_EQ(rig.end(failed(kNotFound), true), 129);
  EXPECT_EQ(rig.display.transcript(), kNotFoundReport + kHitAnyKey);
  EXPECT_EQ(rig.files.closes, 1);
  EXPECT_GT(rig.display.shows(), shows_before);
}

}  // namespace
}  // namespace mero

/*
 * Feeds scripted keys to a LineEditor and checks the line, cursor, insert mode, bells, draws,
 * flushes and discarded keys that result. Keys go in as batches: those of one batch wait together
 * and may be taken as one group, while separate batches keep keys apart. Editing joins the editor
 * to a view that checks each draw against what it showed before, and to a keyboard that logs its
 * waits among the view's draws. Single keys are tested by table rows run through check_row. Many
 * scripts stop without Enter, so that the end of the input leaves an unfinished line to look at.
 */
#include "dialogue/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "support/fake_keyboard.h"
#include "support/keys.h"

namespace mero {
namespace {

const Key kTab = ctrl('I');
const Key kEsc = Key::character(27);
const Key kCtrlC = ctrl('C');
const Key kLeft = sc(scan::kLeft);
const Key kRight = sc(scan::kRight);
const Key kHome = sc(scan::kHome);
const Key kEnd = sc(scan::kEnd);
const Key kIns = sc(scan::kInsert);
const Key kDel = sc(scan::kDelete);
const Key kCtrlLeft = sc(scan::kCtrlLeft);
const Key kCtrlRight = sc(scan::kCtrlRight);
const Key kCtrlEnd = sc(scan::kCtrlEnd);

// Shows the line as one row would, and holds every draw to its contract:
// characters before `first_changed` are the ones already shown and
// `old_length` is the length shown. Also logs draws (D), bells (B) and
// flushes (F) in order.
class RecordingView : public LineView {
 public:
  // The checks compare with `shown_` as the previous draw left it, so they must come before it is
  // replaced. With "abc" shown and "axc" drawn, `old_length` must be 3 and `first_changed` at most
  // 1: at 2 the prefixes "ax" and "ab" differ, and a real row would keep a stale character. A
  // smaller `first_changed` passes, as it merely redraws more.
  void draw(std::string_view chars, std::size_t cursor, bool insert, std::size_t first_changed,
            std::size_t old_length) override {
    EXPECT_EQ(old_length, shown_.size());
    EXPECT_LE(first_changed, std::min(chars.size(), shown_.size()));
    EXPECT_EQ(chars.substr(0, first_changed), std::string_view(shown_).substr(0, first_changed));
    // The cursor may stand one place behind the last character, so its largest value is the length
    // itself.
    EXPECT_LE(cursor, chars.size());
    shown_ = chars;
    cursor_ = cursor;
    insert_ = insert;
    ++draws_;
    log_ += 'D';
  }
  void bell() override {
    ++bells_;
    log_ += 'B';
  }
  // Kept out of the log and the draw count, so that the Ctrl-T row can expect no draw.
  void toggle_labels() override { ++toggles_; }
  void flush() override { log_ += 'F'; }
  // A new line is about to be edited: nothing of it is shown yet.
  void start_line() { shown_.clear(); }

  const std::string& shown() const { return shown_; }
  std::size_t cursor() const { return cursor_; }
  bool insert() const { return insert_; }
  int draws() const { return draws_; }
  int bells() const { return bells_; }
  int toggles() const { return toggles_; }
  // A mutable reference, so that LoggingKeyboard can put its waits between the view's own letters.
  std::string& log() { return log_; }

 private:
  std::string shown_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  int draws_ = 0;
  int bells_ = 0;
  int toggles_ = 0;
  std::string log_;
};

// Logs every blocking wait (W) into the view's log, to check the flushes.
class LoggingKeyboard : public ScriptedKeyboard {
 public:
  explicit LoggingKeyboard(std::string& log) : log_(log) {}
  Key wait_key() override {
    // Logged before the base class waits, so the letter is there even when the wait meets the end
    // of the input.
    log_ += 'W';
    return ScriptedKeyboard::wait_key();
  }

 private:
  std::string& log_;
};

// The order of the members matters: they are built from top to bottom, `keyboard` takes a
// reference into `view`, and `editor` is given both. One Editing can run several lines in turn,
// and keys left by one `edit` serve the next.
struct Editing {
  RecordingView view;
  LoggingKeyboard keyboard{view.log()};
  LineEditor editor{keyboard, view};

  std::string edit() {
    // Must come before the editor runs: the first draw of a new line has an old length of 0, which
    // would not match the text of the line before.
    view.start_line();
    return editor.edit().str();
  }

  // Edits until the keys run out; returns the failure number raised then.
  int edit_to_end_of_input() {
    try {
      edit();
      // ADD_FAILURE does not stop the function, so a line that ended early is reported and 0 is
      // returned.
      ADD_FAILURE() << "the line ended before the input did";
    } catch (const Failure& failure) {
      return failure.number;
    }
    return 0;
  }
};

// The state a key sequence starts from: the line typed, the cursor put at
// `cursor` (Home, then Right keys), insert mode switched on if asked.
struct Start {
  std::string text;
  // From 0 to the length of `text`; at the length, the cursor stays where typing left it.
  std::size_t cursor;
  bool insert;
};

// Ins comes last because Home and Right both end insert mode. "abc" with the cursor at 1 in insert
// mode becomes three batches: the text, then Home and Right, then Ins.
void prepare(ScriptedKeyboard& keyboard, const Start& start) {
  keyboard.then_typed(start.text);
  if (start.cursor < start.text.size()) {
    std::vector<Key> moves = {kHome};
    moves.insert(moves.end(), start.cursor, kRight);
    keyboard.then(moves);
  }
  if (start.insert) keyboard.then({kIns});
}

// `beeps` and `draws` leave out those of the preparation, so a key that changes nothing shown
// expects 0 draws. A change of insert mode alone costs a draw, since the mode is passed to draw()
// along with the text.
struct Row {
  const char* name;
  Start start;
  std::vector<Key> keys;  // pressed one at a time, none waiting behind another
  std::string line;
  std::size_t cursor;
  bool insert;
  int beeps;  // while the keys are handled
  int draws;  // while the keys are handled
};

// Runs the start state twice, once alone and once followed by the row's keys, and takes the
// difference of the bell and draw counts. The prepared part costs the same in both runs, so its
// draws, among them the first one of the empty line, cancel out. The first run also proves that
// the start state was really reached.
void check_row(const Row& row) {
  SCOPED_TRACE(row.name);
  Editing before;
  prepare(before.keyboard, row.start);
  // A failed ASSERT leaves this function but not the loop that calls it, so the remaining rows
  // still run.
  ASSERT_EQ(before.edit_to_end_of_input(), failure::kInputPastEndOfFile);
  ASSERT_EQ(before.view.shown(), row.start.text);
  ASSERT_EQ(before.view.cursor(), row.start.cursor);
  ASSERT_EQ(before.view.insert(), row.start.insert);

  Editing after;
  prepare(after.keyboard, row.start);
  // One batch per key, because waiting keys would merge into a group: the row with bytes 127, 128
  // and 255 expects 3 draws, where a single batch would give 1.
  for (Key key : row.keys) after.keyboard.then({key});
  ASSERT_EQ(after.edit_to_end_of_input(), failure::kInputPastEndOfFile);
  EXPECT_EQ(after.view.shown(), row.line);
  EXPECT_EQ(after.view.cursor(), row.cursor);
  EXPECT_EQ(after.view.insert(), row.insert);
  EXPECT_EQ(after.view.bells() - before.view.bells(), row.beeps);
  EXPECT_EQ(after.view.draws() - before.view.draws(), row.draws);
}

// 255 characters are the most a line holds; one more is refused with a bell.
const std::string kFull(255, 'a');
const std::string kWords = "ab, cd.ef  g";  // words start at 0, 4, 7 and 11

// Overwriting needs no room, so it still works on a full line, while inserting there is refused
// without a draw. At the end there is nothing to overwrite, so the 256th character is refused in
// overwrite mode as well.
const Row kTypingRows[] = {
    {"typed at the end", {"ab", 2, false}, {ch('c')}, "abc", 3, false, 0, 1},
    {"typed over the character under the cursor", {"abc", 1, false}, {ch('x')}, "axc", 2, false, 0, 1},
    {"insert mode shifts the rest right", {"abc", 1, true}, {ch('x')}, "axbc", 2, true, 0, 1},
    {"blank", {"", 0, false}, {ch(' ')}, " ", 1, false, 0, 1},
    {"bytes 127, 128 and 255", {"", 0, false},
     {Key::character(127), Key::character(128), Key::character(255)}, "\x7f\x80\xff", 3, false, 0, 3},
    {"the Ctrl keys that type their character", {"", 0, false},
     {ctrl('A'), ctrl('D'), ctrl('O'), ctrl('P'), ctrl('Q'), ctrl('S'), ctrl('V'), ctrl('W'),
      ctrl('X'), ctrl('Y'), ctrl('Z')},
     "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11, false, 0, 11},
    {"the 256th character only beeps", {kFull, 255, false}, {ch('x')}, kFull, 255, false, 1, 0},
    {"insert on a full line only beeps", {kFull, 0, true}, {ch('x')}, kFull, 0, true, 1, 0},
    {"overwrite on a full line still works", {kFull, 0, false}, {ch('x')}, "x" + kFull.substr(1), 1,
     false, 0, 1},
};

// Backspace at 0 acts like Del: "abc" becomes "bc" with the cursor still at 0. Backspace and Del
// keep insert mode, while Ctrl-End and Esc end it. With nothing to delete, these keys neither beep
// nor draw.
const Row kDeletingRows[] = {
    {"Backspace deletes before the cursor", {"abc", 2, false}, {kBackspace}, "ac", 1, false, 0, 1},
    {"Backspace at the end", {"abc", 3, false}, {kBackspace}, "ab", 2, false, 0, 1},
    {"Backspace at 0 deletes under the cursor", {"abc", 0, false}, {kBackspace}, "bc", 0, false, 0, 1},
    {"Backspace on an empty line", {"", 0, false}, {kBackspace}, "", 0, false, 0, 0},
    {"Backspace keeps insert mode", {"abc", 2, true}, {kBackspace}, "ac", 1, true, 0, 1},
    {"Backspace after the 256th character", {kFull, 255, false}, {ch('x'), kBackspace},
     kFull.substr(1), 254, false, 1, 1},
    {"Del deletes under the cursor", {"abc", 1, false}, {kDel}, "ac", 1, false, 0, 1},
    {"Del at the end", {"abc", 3, false}, {kDel}, "abc", 3, false, 0, 0},
    {"Del keeps insert mode", {"abc", 0, true}, {kDel}, "bc", 0, true, 0, 1},
    {"Del on a full line", {kFull, 0, false}, {kDel}, kFull.substr(1), 0, false, 0, 1},
    {"Ctrl-End deletes to the end", {"abcdef", 2, true}, {kCtrlEnd}, "ab", 2, false, 0, 1},
    {"Ctrl-E", {"abcdef", 2, false}, {ctrl('E')}, "ab", 2, false, 0, 1},
    {"Ctrl-End at the end", {"abc", 3, false}, {kCtrlEnd}, "abc", 3, false, 0, 0},
    {"Esc deletes the line", {"abc", 2, true}, {kEsc}, "", 0, false, 0, 1},
    {"Ctrl-U", {"abc", 2, false}, {ctrl('U')}, "", 0, false, 0, 1},
    {"Esc on a full line", {kFull, 100, false}, {kEsc}, "", 0, false, 0, 1},
    {"Esc on an empty line", {"", 0, false}, {kEsc}, "", 0, false, 0, 0},
};

// These moves end insert mode. Right at the end types a blank, turning "abc" into "abc " with the
// cursor at 4, so on a full line it is refused with a bell. In insert mode that refused Right
// still costs one draw, since the mode has changed although the text has not.
const Row kMovingRows[] = {
    {"Left", {"abc", 2, false}, {kLeft}, "abc", 1, false, 0, 1},
    {"Ctrl-]", {"abc", 2, false}, {ctrl(']')}, "abc", 1, false, 0, 1},
    {"Left at 0", {"abc", 0, false}, {kLeft}, "abc", 0, false, 0, 0},
    {"Left ends insert mode", {"abc", 2, true}, {kLeft}, "abc", 1, false, 0, 1},
    {"Right", {"abc", 1, false}, {kRight}, "abc", 2, false, 0, 1},
    {"Ctrl-backslash", {"abc", 1, false}, {ctrl('\\')}, "abc", 2, false, 0, 1},
    {"Right ends insert mode", {"abc", 1, true}, {kRight}, "abc", 2, false, 0, 1},
    {"Right at the end appends a blank", {"abc", 3, false}, {kRight}, "abc ", 4, false, 0, 1},
    {"Right at the end in insert mode", {"abc", 3, true}, {kRight}, "abc ", 4, false, 0, 1},
    {"Right at the end of a full line", {kFull, 255, false}, {kRight}, kFull, 255, false, 1, 0},
    {"Right at the end of a full line ends insert mode", {kFull, 255, true}, {kRight}, kFull, 255,
     false, 1, 1},
    {"Home", {"abc", 2, true}, {kHome}, "abc", 0, false, 0, 1},
    {"Ctrl-K", {"abc", 2, false}, {ctrl('K')}, "abc", 0, false, 0, 1},
    {"End", {"abc", 1, true}, {kEnd}, "abc", 3, false, 0, 1},
    {"Ctrl-N", {"abc", 1, false}, {ctrl('N')}, "abc", 3, false, 0, 1},
    {"End at the end", {"abc", 3, false}, {kEnd}, "abc", 3, false, 0, 0},
};

// Letters and digits make words; marks, blanks and bytes above 127 part them. Word left from 7 in
// `kWords` skips the full stop at 6, then "cd", and stops at 4. Word right from 0 passes "ab" and
// the comma and blank behind it, also to 4. With no further word the cursor goes to 0 or to the
// end. "a\xe9" and "b" are separate literals because the hex escape would otherwise take the b as
// one more digit.
const Row kWordRows[] = {
    {"word left from the end", {kWords, 12, false}, {kCtrlLeft}, kWords, 11, false, 0, 1},
    {"word left over blanks", {kWords, 11, false}, {kCtrlLeft}, kWords, 7, false, 0, 1},
    {"word left over a full stop", {kWords, 7, false}, {kCtrlLeft}, kWords, 4, false, 0, 1},
    {"word left from inside a word", {kWords, 5, false}, {kCtrlLeft}, kWords, 4, false, 0, 1},
    {"word left to the first word", {kWords, 4, false}, {kCtrlLeft}, kWords, 0, false, 0, 1},
    {"word left at 0", {kWords, 0, false}, {kCtrlLeft}, kWords, 0, false, 0, 0},
    {"word left over leading marks", {",,ab", 2, false}, {kCtrlLeft}, ",,ab", 0, false, 0, 1},
    {"Ctrl-B ends insert mode", {kWords, 7, true}, {ctrl('B')}, kWords, 4, false, 0, 1},
    {"word right over a comma and a blank", {kWords, 0, false}, {kCtrlRight}, kWords, 4, false, 0, 1},
    {"word right over a full stop", {kWords, 4, false}, {kCtrlRight}, kWords, 7, false, 0, 1},
    {"word right over blanks", {kWords, 7, false}, {kCtrlRight}, kWords, 11, false, 0, 1},
    {"word right to the end", {kWords, 11, false}, {kCtrlRight}, kWords, 12, false, 0, 1},
    {"word right from a mark", {kWords, 2, false}, {kCtrlRight}, kWords, 4, false, 0, 1},
    {"word right at the end", {kWords, 12, false}, {kCtrlRight}, kWords, 12, false, 0, 0},
    {"Ctrl-F ends insert mode", {kWords, 0, true}, {ctrl('F')}, kWords, 4, false, 0, 1},
    {"digits are word characters", {"12ab-x", 0, false}, {kCtrlRight}, "12ab-x", 5, false, 0, 1},
    {"capitals are word characters", {"x-AB", 4, false}, {kCtrlLeft}, "x-AB", 2, false, 0, 1},
    {"bytes above 127 part words", {"a\xe9" "b", 0, false}, {kCtrlRight}, "a\xe9" "b", 2, false, 0, 1},
};

// Tab types blanks up to the next multiple of 8: five from 3, eight from 8. Overwriting from 2,
// they cover "cdefgh" and leave "ij"; in insert mode they push the rest right. A Tab is taken
// whole or refused: from 250 the next stop is 256, past the limit of 255, while from 247 one blank
// is enough. Ctrl-J leaves the text alone but ends insert mode, which Ctrl-T and F1 to F12 leave
// on.
const Row kModeAndTabRows[] = {
    {"Ins switches insert mode on", {"abc", 1, false}, {kIns}, "abc", 1, true, 0, 1},
    {"Ctrl-R switches it off", {"abc", 1, true}, {ctrl('R')}, "abc", 1, false, 0, 1},
    {"Tab from 0", {"", 0, false}, {kTab}, std::string(8, ' '), 8, false, 0, 1},
    {"Tab to the next stop", {"abc", 3, false}, {kTab}, "abc     ", 8, false, 0, 1},
    {"Tab one before a stop", {"abcdefg", 7, false}, {ctrl('I')}, "abcdefg ", 8, false, 0, 1},
    {"Tab on a stop", {"abcdefgh", 8, false}, {kTab}, "abcdefgh        ", 16, false, 0, 1},
    {"Tab overwrites", {"abcdefghij", 2, false}, {kTab}, "ab      ij", 8, false, 0, 1},
    {"Tab inserts and keeps insert mode", {"abcdefghij", 2, true}, {kTab}, "ab      cdefghij", 8,
     true, 0, 1},
    {"Tab that would pass 255", {std::string(250, 'a'), 250, false}, {kTab},
     std::string(250, 'a'), 250, false, 1, 0},
    {"Tab up to 255", {std::string(247, 'a'), 247, false}, {kTab}, std::string(247, 'a') + " ", 248,
     false, 0, 1},
    {"Ctrl-J does nothing", {"abc", 1, false}, {ctrl('J')}, "abc", 1, false, 0, 0},
    {"Ctrl-J ends insert mode", {"abc", 1, true}, {ctrl('J')}, "abc", 1, false, 0, 1},
    {"Ctrl-T leaves the line and insert mode", {"abc", 1, true}, {ctrl('T')}, "abc", 1, true, 0, 0},
    {"F1 to F12 do nothing", {"abc", 1, true},
     {sc(59), sc(60), sc(61), sc(62), sc(63), sc(64), sc(65), sc(66), sc(67), sc(68),
      sc(scan::kF11), sc(scan::kF12)},
     "abc", 1, true, 0, 0},
};

TEST(LineEditorKeys, Typing) {
  for (const Row& row : kTypingRows) check_row(row);
}

TEST(LineEditorKeys, Deleting) {
  for (const Row& row : kDeletingRows) check_row(row);
}

TEST(LineEditorKeys, Moving) {
  for (const Row& row : kMovingRows) check_row(row);
}

TEST(LineEditorKeys, WordMoves) {
  for (const Row& row : kWordRows) check_row(row);
}

TEST(LineEditorKeys, InsertModeTabAndKeysThatDoNothing) {
  for (const Row& row : kModeAndTabRows) check_row(row);
}

// The row starts inside the text with insert mode on, so that a key which moved the cursor,
// changed a character or ended the mode would show.
TEST(LineEditorKeys, KeysWithoutMeaningBeepAndChangeNothing) {
  const Key keys[] = {
      sc(scan::kUp),         sc(scan::kDown),       sc(scan::kPageUp),   sc(scan::kPageDown),
      sc(scan::kCtrlHome),   sc(scan::kCtrlPageUp), sc(scan::kCtrlPageDown),
      sc(scan::kShiftTab),   sc(45) /* Alt-X */,    sc(120) /* Alt-1 */, Key::unknown(),
      ctrl('G'),             ctrl('L'),             ctrl('^'),           ctrl('_'),
      Key::character(0),
  };
  for (Key key : keys) {
    // The rows share one name, so the kind and code tell which key failed.
    SCOPED_TRACE(testing::Message() << "key kind " << static_cast<int>(key.kind) << " code "
                                    << static_cast<int>(key.code));
    check_row({"beeps", {"abc", 1, true}, {key}, "abc", 1, true, 1, 0});
  }
}

TEST(LineEditorKeys, CtrlTSwitchesTheLabels) {
  Editing e;
  e.keyboard.then({ctrl('T')}).then({ctrl('T')}).then({ctrl('T')});
  EXPECT_EQ(e.edit_to_end_of_input(), failure::kInputPastEndOfFile);
  EXPECT_EQ(e.view.toggles(), 3);
}

// Before Enter the cursor stands at 1 in insert mode. Enter must move it to 11, the length of the
// line, and return to overwrite mode, so that later output starts behind the text and not inside
// it.
TEST(LineEditorEnter, ReturnsTheWholeLineWithTheCursorDrawnAtTheEnd) {
  Editing e;
  e.keyboard.then_typed("hello world").then({kHome, kRight, kIns}).then({kEnter});
  EXPECT_EQ(e.edit(), "hello world");
  EXPECT_EQ(e.view.cursor(), 11u);
  EXPECT_FALSE(e.view.insert());
}

TEST(LineEditorEnter, EmptyLine) {
  Editing e;
  e.keyboard.then({kEnter});
  EXPECT_EQ(e.edit(), "");
}

// The first line ends with insert mode on. In the second, an x typed at 0 over "ab" gives "xb";
// had insert mode carried over, it would give "xab".
TEST(LineEditorEnter, NextLineStartsEmptyInOverwriteMode) {
  Editing e;
  e.keyboard.then_typed("abc").then({kHome, kIns}).then({kEnter});
  EXPECT_EQ(e.edit(), "abc");
  e.keyboard.then_typed("ab").then({kHome}).then_typed("x").then({kEnter});
  const int draws = e.view.draws();
  EXPECT_EQ(e.edit(), "xb");
  EXPECT_GT(e.view.draws(), draws);
}

// The whole script is one batch, so an edit must stop at its Enter and leave the keys behind it.
// The two Enters in a row give the empty third line, and "three", which has no Enter, is still
// shown when the input ends.
TEST(LineEditorEnter, KeysTypedAheadServeTheFollowingLines) {
  Editing e;
  e.keyboard.then_typed("one\rtwo\r\rthree");
  EXPECT_EQ(e.edit(), "one");
  EXPECT_EQ(e.edit(), "two");
  EXPECT_EQ(e.edit(), "");
  EXPECT_EQ(e.edit_to_end_of_input(), failure::kInputPastEndOfFile);
  EXPECT_EQ(e.view.shown(), "three");
}

// Home puts the cursor at 0 first, so the final 3 shows that the break itself moved it behind the
// text. Ctrl-C arrives as a character and Ctrl-Break as a key of its own; both must act alike.
TEST(LineEditorBreak, CtrlCAndCtrlBreakEndTheLineAtItsEnd) {
  for (Key brk : {kCtrlC, Key::ctrl_break()}) {
    Editing e;
    e.keyboard.then_typed("abc").then({kHome}).then({brk});
    EXPECT_THROW(e.edit(), Break);
    EXPECT_EQ(e.view.shown(), "abc");
    EXPECT_EQ(e.view.cursor(), 3u);
    EXPECT_EQ(e.keyboard.discard_calls(), 1);
  }
}

// x and y wait in the same batch as the break and are thrown away, which makes 2. "later" is a
// batch that has not arrived by then, so it does not count.
TEST(LineEditorBreak, DiscardsTheKeysWaitingBehindIt) {
  Editing e;
  e.keyboard.then({ch('a'), ch('b'), kCtrlC, ch('x'), ch('y')}).then_typed("later");
  EXPECT_THROW(e.edit(), Break);
  // The typing before the break is put into the line first.
  EXPECT_EQ(e.view.shown(), "ab");
  EXPECT_EQ(e.keyboard.discard_calls(), 1);
  EXPECT_EQ(e.keyboard.discarded_keys(), 2u);
}

// The empty line is drawn before a key is acted on, and the break needs no second draw because the
// cursor is already at the end.
TEST(LineEditorBreak, AlreadyWaitingWhenTheLineStarts) {
  Editing e;
  e.keyboard.then({Key::ctrl_break(), ch('x')});
  EXPECT_THROW(e.edit(), Break);
  EXPECT_EQ(e.view.draws(), 1);  // the empty line only
  EXPECT_EQ(e.keyboard.discarded_keys(), 1u);
}

TEST(LineEditorEndOfInput, RaisesInputPastEndOfFile) {
  Editing at_start;
  EXPECT_EQ(at_start.edit_to_end_of_input(), failure::kInputPastEndOfFile);

  Editing in_a_line;
  in_a_line.keyboard.then_typed("abc");
  EXPECT_EQ(in_a_line.edit_to_end_of_input(), failure::kInputPastEndOfFile);
  // Unlike a break, the end of the input has no keys waiting behind it to throw away.
  EXPECT_EQ(in_a_line.keyboard.discard_calls(), 0);
}

// What was drawn must reach the screen before the editor blocks, or the user would be typing in
// front of an old line.
TEST(LineEditorFlush, BeforeEveryWait) {
  Editing e;
  e.keyboard.then_typed("ab").then({kLeft, ch('c')}).then({kBackspace}).then({kEnter});
  e.edit();
  const std::string& log = e.view.log();
  // Keys of a batch are taken without waiting: a wait before each later batch.
  ASSERT_EQ(std::count(log.begin(), log.end(), 'W'), 3);
  // Starting at 1 keeps `log[i - 1]` inside the log; the check after the loop rules out a wait at
  // 0, which would have no flush before it.
  for (std::size_t i = 1; i < log.size(); ++i) {
    if (log[i] == 'W') {
      EXPECT_EQ(log[i - 1], 'F') << log;
    }
  }
  EXPECT_NE(log[0], 'W');
}

// Keys already waiting, groups and editing keys alike, are shown with one
// flush: the terminal gets one write for a whole paste.
TEST(LineEditorFlush, NotWhileKeysAreWaiting) {
  Editing e;
  std::vector<Key> waiting = typed_keys(std::string(40, 'a'));
  // After 40 characters, Left twice puts the cursor at 38, x overwrites there, Backspace removes
  // it and y overwrites the last a. That leaves 39 characters with the cursor at the end, so Enter
  // has nothing to redraw and the log can end in "FW".
  waiting.insert(waiting.end(), {kLeft, kLeft, ch('x'), kBackspace, ch('y')});
  e.keyboard.then(waiting).then({kEnter});
  e.edit();
  // One flush, just before the wait for Enter; none between the waiting keys.
  const std::string& log = e.view.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), 'F'), 1) << log;
  EXPECT_EQ(log.find("FW"), log.size() - 2) << log;
}

// Typed keys that are already waiting go into the line as groups.
struct GroupRow {
  const char* name;
  std::string start;  // typed one key at a time
  std::vector<Key> batch;  // all waiting at once
  std::string line;
  int beeps;
  // For the batch alone; the test adds the draws of the empty line and of `start`.
  int draws;
};

// 300 different characters in a row, so that any lost or moved part shows.
const std::string kPaste300 = [] {
  std::string paste;
  // The codes run from 33 to 122 and start over, so there is no control character among them that
  // would act as an editing key and split the groups.
  for (int i = 0; i < 300; ++i) paste += static_cast<char>('!' + i % 90);
  return paste;
}();

const std::vector<Key> kSixteen = typed_keys("0123456789abcdef");
const std::vector<Key> kSeventeen = typed_keys("0123456789abcdefg");

// A group is a run of waiting typing keys that adds at most 16 characters, Tabs counted as their
// blanks. In the long Tab row, 13 characters take the cursor from 3 to 16; the Tab needs 8 more,
// and 21 is too many, so it opens a second group of 8 blanks and 8 x, and the ninth x makes a
// third. A group that does not fit is refused whole with one bell, as is the typing behind it: 15
// groups make 240 characters, a sixteenth would make 256.
const GroupRow kGroupRows[] = {
    {"sixteen keys, one draw", "", kSixteen, "0123456789abcdef", 0, 1},
    {"seventeen keys, two draws", "", kSeventeen, "0123456789abcdefg", 0, 2},
    {"another key ends the group and acts after it", "",
     {ch('a'), ch('b'), kLeft, ch('c'), ch('d')}, "acd", 0, 3},
    {"Backspace between two groups", "", {ch('a'), ch('b'), ch('c'), kBackspace, ch('d')}, "abd", 0,
     3},
    {"Right at the end joins the group", "", {ch('a'), ch('b'), kRight, ch('c')}, "ab c", 0, 1},
    {"Tab joins the group", "", {ch('a'), ch('b'), ch('c'), kTab, ch('d')}, "abc     d", 0, 1},
    {"a Tab that would take the group past 16 starts the next one", "abc",
     typed_keys("0123456789abc\txxxxxxxxx"), "abc0123456789abc        xxxxxxxxx", 0, 3},
    {"a group that fills the line", std::string(250, 'a'), typed_keys("bcdef"),
     std::string(250, 'a') + "bcdef", 0, 1},
    {"a group that would pass 255 is refused whole", std::string(250, 'a'), typed_keys("bcdefg"),
     std::string(250, 'a'), 1, 0},
    {"the typed keys waiting behind a refused group go with it", std::string(250, 'a'),
     typed_keys("0123456789abcdefWXYZ"), std::string(250, 'a'), 1, 0},
    {"a paste past the end keeps its start: 15 groups of 16", "", typed_keys(kPaste300),
     kPaste300.substr(0, 240), 1, 15},
    {"one bell for a long paste", std::string(250, 'a'), typed_keys(std::string(1000, 'x')),
     std::string(250, 'a'), 1, 0},
    {"a key that is not typing ends the refused run and acts", std::string(250, 'a'),
     {ch('b'), ch('c'), ch('d'), ch('e'), ch('f'), ch('g'), kBackspace, ch('x'), ch('y')},
     std::string(249, 'a') + "xy", 1, 2},
    {"a Right and a Tab waiting behind it are refused too", std::string(250, 'a'),
     {ch('b'), ch('c'), ch('d'), ch('e'), ch('f'), ch('g'), kRight, kTab}, std::string(250, 'a'), 1,
     0},
};

TEST(LineEditorGroups, OneDrawPerGroup) {
  for (const GroupRow& row : kGroupRows) {
    SCOPED_TRACE(row.name);
    Editing e;
    for (Key key : typed_keys(row.start)) e.keyboard.then({key});
    e.keyboard.then(row.batch);
    ASSERT_EQ(e.edit_to_end_of_input(), failure::kInputPastEndOfFile);
    EXPECT_EQ(e.view.shown(), row.line);
    EXPECT_EQ(e.view.bells(), row.beeps);
    // The 1 is the draw of the empty line. With 250 characters in `start` and a refused batch, the
    // total is 1 + 250 + 0 = 251.
    EXPECT_EQ(e.view.draws(), 1 + static_cast<int>(row.start.size()) + row.draws);
  }
}

// Right switches insert mode off also where its blank is refused: as part
// of a group that does not fit, or waiting behind one and refused with it.
TEST(LineEditorGroups, ARefusedRightStillEndsInsertMode) {
  // Both cases begin at 250 characters in insert mode. In the first, six letters and the blank of
  // Right form one group that would reach 257. In the second, sixteen letters already fill the
  // group, so Right is the seventeenth key and goes with the keys behind it.
  const struct {
    const char* name;
    std::vector<Key> batch;
  } cases[] = {
      {"in the refused group", {ch('b'), ch('c'), ch('d'), ch('e'), ch('f'), ch('g'), kRight}},
      {"behind the refused group",
       {ch('b'), ch('c'), ch('d'), ch('e'), ch('f'), ch('g'), ch('h'), ch('i'), ch('j'), ch('k'),
        ch('l'), ch('m'), ch('n'), ch('o'), ch('p'), ch('q'), kRight}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editing e;
    for (Key key : typed_keys(std::string(250, 'a'))) e.keyboard.then({key});
    e.keyboard.then({kIns});
    e.keyboard.then(c.batch);
    ASSERT_EQ(e.edit_to_end_of_input(), failure::kInputPastEndOfFile);
    EXPECT_EQ(e.view.shown(), std::string(250, 'a'));
    EXPECT_EQ(e.view.bells(), 1);
    EXPECT_FALSE(e.view.insert());
  }
}

// The last group of 15 ends exactly at the limit, so there is no bell, and Enter finds the cursor
// at the end and adds no draw.
TEST(LineEditorGroups, APasteOf255CharactersGivesExactlyThose) {
  std::string paste;
  for (int i = 0; i < 255; ++i) paste += static_cast<char>(' ' + i % 95);
  Editing e;
  e.keyboard.then(typed_keys(paste + "\r"));
  EXPECT_EQ(e.edit(), paste);
  EXPECT_EQ(e.view.bells(), 0);
  EXPECT_EQ(e.view.draws(), 1 + 16);  // the empty line, then 15 groups of 16 and one of 15
}


// A paste the terminal marked, arriving in pieces of `piece` keys.
std::vector<std::vector<Key>> in_pieces(const std::vector<Key>& keys, std::size_t piece) {
  // The keys keep their order and the last piece may be shorter: 20 keys in pieces of 7 give 7, 7
  // and 6. `piece` must not be 0, or the loop would not advance.
  std::vector<std::vector<Key>> pieces;
  for (std::size_t at = 0; at < keys.size(); at += piece) {
    pieces.emplace_back(keys.begin() + static_cast<std::ptrdiff_t>(at),
                        keys.begin() + static_cast<std::ptrdiff_t>(std::min(at + piece, keys.size())));
  }
  return pieces;
}

// `keys` is a copy, so the caller's list stays as it was, and the returned list can go straight
// into another call.
std::vector<Key> then(std::vector<Key> keys, const std::vector<Key>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// A marked paste is cut into groups from its own start, however it arrives,
// and once a group of it is refused, the rest of it goes too: which part of
// a paste the line keeps never depends on how its bytes were split.
TEST(LineEditorPastes, WhatFitsOfAPasteNeverDependsOnItsPieces) {
  // After "ab" the paste still keeps 15 groups, 242 characters in all, as the next would reach
  // 258. If each piece were a group of its own, pieces of 1 would fill the line to 255 instead. An
  // Enter within the refused rest must not end the line, yet the x typed afterwards is taken
  // again. In the last row the pasted Enter ends the line, so `after` is empty.
  const struct {
    const char* name;
    std::string typed;  // before the paste, one key at a time
    std::vector<Key> paste;
    std::vector<Key> after;  // typed once the paste is in
    std::string line;
    int bells;
  } rows[] = {
      {"300 characters keep 15 groups of 16", "", pasted_keys(kPaste300), {kEnter},
       kPaste300.substr(0, 240), 1},
      {"255 characters fit whole", "", pasted_keys(kPaste300.substr(0, 255)), {kEnter},
       kPaste300.substr(0, 255), 0},
      {"its groups count from its start", "ab", pasted_keys(kPaste300), {kEnter},
       "ab" + kPaste300.substr(0, 240), 1},
      {"the rest goes, its Enter and editing keys too", "",
       then(pasted_keys(kPaste300), then({pasted(kEnter), pasted(kHome)}, pasted_keys("more"))),
       {ch('x'), kEnter}, kPaste300.substr(0, 240) + "x", 1},
      {"Tab and CR act as typed", "", then(pasted_keys("a	b"), {pasted(kEnter)}), {},
       "a       b", 0},
  };
  for (const auto& row : rows) {
    // The sizes lie below, at and just above the group limit of 16, and 1000 delivers the paste in
    // one piece.
    for (const std::size_t piece : {1u, 7u, 16u, 17u, 1000u}) {
      SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(piece));
      Editing e;
      for (Key key : typed_keys(row.typed)) e.keyboard.then({key});
      for (auto& keys : in_pieces(row.paste, piece)) e.keyboard.then(keys);
      for (Key key : row.after) e.keyboard.then({key});
      EXPECT_EQ(e.edit(), row.line);
      EXPECT_EQ(e.view.bells(), row.bells);
    }
  }
}

// The part of a paste after its Enter is the next line's.
TEST(LineEditorPastes, APastedEnterEndsTheLineAndTheRestTypesOn) {
  Editing e;
  // "def" must stay waiting when the first edit returns; the second edit takes it and ends at the
  // typed Enter.
  e.keyboard.then(then(pasted_keys("abc\r"), pasted_keys("def")));
  e.keyboard.then({kEnter});
  EXPECT_EQ(e.edit(), "abc");
  EXPECT_EQ(e.edit(), "def");
}

// A global, because the hook is a plain function without state of its own.
int g_memory_locks = 0;
void count_memory_lock(void*, std::size_t) noexcept { ++g_memory_locks; }

// The line is held in locked memory, so taking more room costs a system call
// each time. The room is taken when the editor is made; no key takes more,
// whatever it does to the line.
TEST(LineEditorMemory, NoKeyTakesMoreRoom) {
  // The script makes the line grow and shrink in many ways. It reaches 140 characters, then "cde"
  // and a Tab of 5 blanks inserted at the front make 148. Of the 20 Backspaces, 8 delete before
  // the cursor and 12 under it, leaving 128. Del, Ctrl-End and Esc empty the line, and of the 300
  // waiting characters 240 are kept.
  Editing e;
  for (const char c : std::string(100, 'a')) e.keyboard.then({ch(c)});
  e.keyboard.then(typed_keys(std::string(40, 'b')));
  e.keyboard.then({kHome, kIns}).then(typed_keys("cd")).then({ch('e'), kTab});
  for (int i = 0; i < 20; ++i) e.keyboard.then({kBackspace});
  e.keyboard.then({kDel, kCtrlEnd, kEsc}).then(typed_keys(std::string(300, 'f')));
  // The counter starts once the editor is made and the keys are queued, so room taken for those is
  // not counted.
  g_memory_locks = 0;
  set_memory_lock(count_memory_lock);
  const int failure = e.edit_to_end_of_input();
  // Taken out before the checks, so that the counting hook does not stay in place for later tests.
  set_memory_lock(nullptr);
  EXPECT_EQ(failure, failure::kInputPastEndOfFile);
  EXPECT_EQ(e.view.shown(), std::string(240, 'f'));
  EXPECT_EQ(g_memory_locks, 0);
}

}  // namespace
}  // namespace mero

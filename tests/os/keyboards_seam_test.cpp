// The keyboards on the fake Os: a piped standard input whose bytes come in
// pieces, refused and interrupted reads, its end in the middle of a line; a
// bracketed paste and the terminal's reports split at every boundary and
// arriving late, up to the decoder's deadlines and beyond them.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include "dialogue/line_editor.h"
#include "failure/failure.h"
#include "failure/failure_numbers.h"
#include "filter/terminal_prompt.h"
#include "os/fake_terminal.h"
#include "support/fake_os.h"
#include "support/keys.h"
#include "terminal/key_decoder.h"
#include "terminal/pipe_keyboard.h"
#include "terminal/tty_keyboard.h"

namespace mero {
namespace {

using Ms = FakeOs::Ms;

// A piped standard input read one byte a key: the pieces it comes in change
// no key, a CR LF split between them still counts once, and nothing is read
// beyond the key given.
TEST(SeamPipeKeyboard, PiecesChangeNoKey) {
  const std::string bytes = "a\r\nb\n\rc\x7f\x03";
  const std::vector<Key> keys = {ch('a'), kEnter, ch('b'), kEnter, kEnter,
                                 ch('c'), kBackspace, ch(3), Key::end_of_input()};
  for (const auto& cuts : every_cut(bytes)) {
    SCOPED_TRACE(described_cuts(cuts));
    FakeOs fake;
    const os::Use use(fake);
    std::vector<Piece> pieces;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      pieces.push_back({static_cast<int>(10 * (pieces.size() + 1)), bytes.substr(from, cut - from)});
      from = cut;
    }
    pieces.push_back({static_cast<int>(10 * (pieces.size() + 1)), bytes.substr(from)});
    arrive_all(fake, 0, pieces);
    terminal::PipeKeyboard keyboard(0, nullptr);
    std::vector<Key> got = {keyboard.wait_key()};
    EXPECT_EQ(fake.unread(0), bytes.size() - 1) << "read ahead of the keys given";
    while (got.back() != Key::end_of_input() && got.size() < keys.size()) {
      got.push_back(keyboard.wait_key());
    }
    EXPECT_EQ(got, keys);
  }
}

// A line view that counts the bells.
class ShownLine : public LineView {
 public:
  void draw(std::string_view, std::size_t, bool, std::size_t, std::size_t) override {}
  void bell() override { ++bells; }
  void toggle_labels() override {}
  void flush() override {}

  int bells = 0;
};

// How a line input ended: the line, or what it threw.
struct LineEnd {
  std::string line;
  int failure = 0;  // the failure number raised; 0: none
  bool broke = false;
  friend bool operator==(const LineEnd&, const LineEnd&) = default;
};

void PrintTo(const LineEnd& end, std::ostream* out) {
  *out << testing::PrintToString(end.line) << " failure " << end.failure
       << (end.broke ? " break" : "");
}

LineEnd edit_line(Keyboard& keyboard, LineView& view) {
  LineEditor editor(keyboard, view);
  LineEnd end;
  try {
    end.line = editor.edit().str();
  } catch (const Failure& failure) {
    end.failure = failure.number;
  } catch (const Break&) {
    end.broke = true;
  }
  return end;
}

// A line input on a piped standard input: a read refused or interrupted on
// the way, the input ending inside the line, Ctrl-C coming through the pipe
// as its byte (the break, with the stream behind it left for later).
TEST(SeamPipeKeyboard, ALineInputOnAPipe) {
  const struct {
    const char* name;
    std::vector<Piece> arrivals;
    int read_error;  // refused at 5 ms; 0: none
    LineEnd end;
    std::size_t unread;  // bytes left in the stream
  } cases[] = {
      {"in pieces", {{0, "sec"}, {10, "ret"}, {20, "\r\nnext"}}, 0, {"secret"}, 5},
      {"interrupted read", {{0, "ab"}, {10, "cd\r"}}, EINTR, {"abcd"}, 0},
      {"nothing to read yet", {{0, "ab"}, {10, "cd\r"}}, EAGAIN, {"abcd"}, 0},
      {"refused read", {{0, "ab"}, {10, "cd\r"}}, EIO, {"", failure::kInputPastEndOfFile}, 3},
      {"the end inside the line", {{0, "ab"}, {10, "c"}}, 0, {"", failure::kInputPastEndOfFile}, 0},
      {"the end before the line", {}, 0, {"", failure::kInputPastEndOfFile}, 0},
      {"Ctrl-C from the pipe", {{0, "ab"}, {10, "\x03" "cd\r"}}, 0, {"", 0, true}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    arrive_all(fake, 0, c.arrivals);
    if (c.read_error != 0) fake.script_read(0, c.read_error, Ms(5));
    terminal::PipeKeyboard keyboard(0, nullptr);
    ShownLine view;
    EXPECT_EQ(edit_line(keyboard, view), c.end);
    EXPECT_EQ(fake.unread(0), c.unread);
  }
}

// A bracketed paste cut anywhere, its marks as well as its body, each piece
// as late as a slow link may bring it: the same keys of one paste. An ESC
// inside it and the sequence it begins are no key.
TEST(SeamTtyKeyboard, APasteCutAnywhereOnASlowLinkIsThePaste) {
  const std::string bytes = "x\x1b[200~a\x1b[Ab\xc3\xa9\x1b[201~y";
  const std::vector<Key> keys = {ch('x'), pasted(ch('a')), pasted(ch('b')), pasted(ch(0x82)),
                                 ch('y')};
  for (const auto& cuts : every_cut(bytes)) {
    SCOPED_TRACE(described_cuts(cuts));
    FakeOs fake;
    const os::Use use(fake);
    fake.make_terminal(0);
    arrive_all(fake, 0, slow_pieces(bytes, cuts));
    terminal::TtyKeyboard keyboard(0, nullptr);
    std::vector<Key> got;
    while (got.size() < keys.size()) got.push_back(keyboard.wait_key());
    EXPECT_EQ(got, keys);
    EXPECT_EQ(keyboard.poll_key(), std::nullopt);
    EXPECT_FALSE(keyboard.paste_goes_on(1));
  }
}

// What comes later than that: a lone ESC is the Esc key after its time, a
// begun mark that stalls for its time is a key without a meaning, and what
// follows either is typed. Inside a paste an ESC is never the Esc key: the
// byte after it is waited for as long as a sequence's, so that a closing
// mark split after its ESC still ends the paste. A paste's body has no
// deadline; Ctrl-C ends a paste whose end never comes, and so does a hangup.
TEST(SeamTtyKeyboard, APasteArrivingLaterThanTheDeadlines) {
  const Key unknown = Key::unknown();
  const struct {
    const char* name;
    std::vector<Piece> arrivals;
    int hang_up_ms;  // -1: the terminal stays
    std::vector<Key> keys;
    bool goes_on;  // the paste still goes on after them
  } cases[] = {
      {"the opening ESC alone for its time",
       {{0, "\x1b"}, {100, "[200~ab\x1b[201~"}},
       -1,
       {ch(27), ch('['), ch('2'), ch('0'), ch('0'), ch('~'), ch('a'), ch('b')},
       false},
      {"the opening mark stalls for a byte's time",
       {{0, "\x1b[20"}, {500, "0~ab\x1b[201~"}},
       -1,
       {unknown, ch('0'), ch('~'), ch('a'), ch('b')},
       false},
      {"the closing mark's ESC alone for a while",
       {{0, "\x1b[200~a\x1b"}, {499, "[201~b"}},
       -1,
       {pasted(ch('a')), ch('b')},
       false},
      {"a long pause inside the body",
       {{0, "\x1b[200~a"}, {60000, "b\x1b[201~c"}},
       -1,
       {pasted(ch('a')), pasted(ch('b')), ch('c')},
       false},
      {"no end, then Ctrl-C",
       {{0, "\x1b[200~ab"}, {50, "\x03" "cd"}},
       -1,
       {pasted(ch('a')), pasted(ch('b')), ch(3), ch('c'), ch('d')},
       false},
      {"no end yet", {{0, "\x1b[200~ab"}}, 10, {pasted(ch('a')), pasted(ch('b'))}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOs fake;
    const os::Use use(fake);
    fake.make_terminal(0);
    arrive_all(fake, 0, c.arrivals);
    if (c.hang_up_ms >= 0) fake.end_input(0, Ms(c.hang_up_ms));
    terminal::TtyKeyboard keyboard(0, nullptr);
    std::vector<Key> keys;
    while (keys.size() < c.keys.size()) keys.push_back(keyboard.wait_key());
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(keyboard.paste_goes_on(1), c.goes_on);
    if (c.hang_up_ms >= 0) {
      try {
        (void)keyboard.wait_key();
        ADD_FAILURE() << "the hangup went unseen";
      } catch (const Terminated& terminated) {
        EXPECT_EQ(terminated.signal, SIGHUP);
      }
    } else {
      EXPECT_EQ(keyboard.poll_key(), std::nullopt);
    }
  }
}

// A paste that does not fit the line is refused whole, with one bell,
// however its bytes were cut on the way: a part of it never gets in.
TEST(SeamLineInput, APasteThatDoesNotFitIsRefusedWholeHoweverCut) {
  const std::string typed(250, 'a');
  const std::string paste = "\x1b[200~0123456789\x1b[201~\r";
  for (const auto& cuts : every_cut(paste)) {
    SCOPED_TRACE(described_cuts(cuts));
    FakeOs fake;
    const os::Use use(fake);
    fake.make_terminal(0);
    fake.arrive(0, Ms(0), typed);
    arrive_all(fake, 0, slow_pieces(paste, cuts, 10));
    terminal::TtyKeyboard keyboard(0, nullptr);
    ShownLine view;
    EXPECT_EQ(edit_line(keyboard, view), LineEnd{typed});
    EXPECT_EQ(view.bells, 1);
  }
}

// The filter's masked prompt for a passphrase: the secret is exactly what
// was pasted or typed, however the paste or a report of the terminal among
// the keys was cut on the way; no report ever gets into it.
TEST(SeamFilterPrompt, TheSecretIsWhatWasPastedHoweverCut) {
  constexpr int kTerminal = 5;
  const struct {
    const char* name;
    std::string bytes;
    std::string secret;
  } cases[] = {
      {"a paste", "\x1b[200~my s\xc3\xa9same\x1b[201~\r", "my s\x82same"},
      {"a colour report among typed keys", "ab\x1b]11;rgb:0/0/0\x07" "cd\r", "abcd"},
      {"a style report in a paste", "\x1b[200~ab\x1bP1$r2 q\x1b\\cd\x1b[201~\r", "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& cuts : every_cut(c.bytes)) {
      SCOPED_TRACE(described_cuts(cuts));
      FakeOs fake;
      const os::Use use(fake);
      fake.make_terminal(kTerminal);
      arrive_all(fake, kTerminal, slow_pieces(c.bytes, cuts));
      const auto prompt = filter::TerminalPrompt::on(kTerminal);
      ASSERT_NE(prompt, nullptr);
      EXPECT_EQ(prompt->ask("Passphrase?").str(), c.secret);
      EXPECT_EQ(fake.unread(kTerminal), 0u);
    }
  }
}

}  // namespace
}  // namespace mero

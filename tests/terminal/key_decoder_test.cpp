/*
 * Feeds byte streams to a KeyDecoder and compares the keys that next() then gives with written-out
 * lists. One table of complete sequences serves several tests, which feed it whole, split at every
 * offset, cut down to prefixes, or byte by byte with pauses. The other tests cover the time
 * limits, clear(), awaited terminal replies, pastes and random streams. Nothing here sleeps: the
 * times handed to feed() and next() are the decoder's clock, so a limit can be tested to the
 * nanosecond.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_keyboard.h"
#include "support/keys.h"

namespace mero::terminal {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using Time = KeyDecoder::Time;

// An hour past the clock's zero point, so that kStart differs from a default Time and a moment
// just before it is still a positive time.
const Time kStart = Time{} + 1h;

// Expected wherever input is consumed as a key without a meaning, so a table row can tell "one key
// that does nothing" from "no key at all".
const Key kUnknown = Key::unknown();

// Takes keys until next() has none at `now`. The time matters as much as the bytes: after a single
// ESC fed at kStart, a drain at kStart is empty, while one at kStart + 100ms gives the Esc key.
std::vector<Key> drain(KeyDecoder& decoder, Time now) {
  std::vector<Key> keys;
  while (auto key = decoder.next(now)) keys.push_back(*key);
  return keys;
}

// Feeds and drains at the same moment, so no timeout can have passed: "\x1b[1;5" gives an empty
// list here. NoCharacterFromHalfASequence uses that to tell a held prefix from one that already
// makes a key.
std::vector<Key> decode(std::string_view bytes, Time now = kStart) {
  KeyDecoder decoder;
  decoder.feed(bytes, now);
  return drain(decoder, now);
}

// One row of the table: the bytes and exactly the keys they give, in order. The family serves
// failure messages only.
struct Case {
  const char* family;
  // A view of a string literal, which lives as long as the program. Bytes holding a NUL need the
  // sv suffix, since a view made from a plain literal ends at the first NUL.
  std::string_view bytes;
  std::vector<Key> keys;
};

// Every sequence here is complete: no timeout is needed to decide it.
const std::vector<Case>& cases() {
  // Built on the first call and shared by every test afterwards. The lambda lets the keypad rows
  // be appended before the table becomes const.
  static const std::vector<Case> table = [] {
  // In xterm's modifier parameter, the value less one is a set of bits: Shift 1, Alt 2, Ctrl 4,
  // Meta 8. So 5 is Ctrl (sc(115) for Left), 6 is Ctrl with Shift and gives the same key, 3 is Alt
  // (sc(155)), and 7 is Alt with Ctrl, where Alt wins. Literals such as "\x1b" "a" are in two
  // parts because a hex escape takes in every hex digit after it, and 'a' is one.
  std::vector<Case> rows = {
      // xterm, normal and application cursor mode
      {"xterm", "\x1b[A", {sc(72)}},
      {"xterm", "\x1b[B", {sc(80)}},
      {"xterm", "\x1b[C", {sc(77)}},
      {"xterm", "\x1b[D", {sc(75)}},
      {"xterm", "\x1bOA", {sc(72)}},
      {"xterm", "\x1bOB", {sc(80)}},
      {"xterm", "\x1bOC", {sc(77)}},
      {"xterm", "\x1bOD", {sc(75)}},
      {"xterm", "\x1b[H", {sc(71)}},
      {"xterm", "\x1b[F", {sc(79)}},
      {"xterm", "\x1bOH", {sc(71)}},
      {"xterm", "\x1bOF", {sc(79)}},
      {"xterm", "\x1b[2~", {sc(82)}},
      {"xterm", "\x1b[3~", {sc(83)}},
      {"xterm", "\x1b[5~", {sc(73)}},
      {"xterm", "\x1b[6~", {sc(81)}},
      {"xterm", "\x1bOP", {sc(59)}},
      {"xterm", "\x1bOQ", {sc(60)}},
      {"xterm", "\x1bOR", {sc(61)}},
      {"xterm", "\x1bOS", {sc(62)}},
      {"xterm", "\x1b[15~", {sc(63)}},
      {"xterm", "\x1b[17~", {sc(64)}},
      {"xterm", "\x1b[18~", {sc(65)}},
      {"xterm", "\x1b[19~", {sc(66)}},
      {"xterm", "\x1b[20~", {sc(67)}},
      {"xterm", "\x1b[21~", {sc(68)}},
      {"xterm", "\x1b[23~", {sc(133)}},
      {"xterm", "\x1b[24~", {sc(134)}},
      {"xterm", "\x1b[Z", {sc(15)}},
      // xterm modifiers
      {"xterm", "\x1b[1;5D", {sc(115)}},
      {"xterm", "\x1b[1;5C", {sc(116)}},
      {"xterm", "\x1b[1;5F", {sc(117)}},
      {"xterm", "\x1b[1;5H", {sc(119)}},
      {"xterm", "\x1b[5;5~", {sc(132)}},
      {"xterm", "\x1b[6;5~", {sc(118)}},
      {"xterm", "\x1b[1;5A", {sc(141)}},
      {"xterm", "\x1b[3;5~", {sc(147)}},
      {"xterm", "\x1b[1;2A", {sc(72)}},
      {"xterm", "\x1b[1;2D", {sc(75)}},
      {"xterm", "\x1b[1;6D", {sc(115)}},
      {"xterm", "\x1b[1;3D", {sc(155)}},
      {"xterm", "\x1b[1;7C", {sc(157)}},
      {"xterm", "\x1b[1;9A", {sc(152)}},
      // 16 is the last parameter with modifier bits (all four: Alt counts first)
      {"xterm", "\x1b[1;16D", {sc(155)}},
      {"xterm", "\x1b[1;17D", {kUnknown}},
      {"xterm", "\x1b[1;2P", {sc(84)}},
      {"xterm", "\x1b[15;5~", {sc(98)}},
      {"xterm", "\x1b[24;2~", {sc(136)}},
      {"xterm", "\x1b[5D", {sc(115)}},
      {"xterm", "\x1bO5D", {sc(115)}},
      {"xterm", "\x1bO1;5P", {sc(94)}},
      // VT220
      {"vt220", "\x1b[1~", {sc(71)}},
      {"vt220", "\x1b[4~", {sc(79)}},
      {"vt220", "\x1b[11~", {sc(59)}},
      {"vt220", "\x1b[12~", {sc(60)}},
      {"vt220", "\x1b[13~", {sc(61)}},
      {"vt220", "\x1b[14~", {sc(62)}},
      // tmux and screen
      {"tmux", "\x1b[1;5~", {sc(119)}},
      {"tmux", "\x1b[4;5~", {sc(117)}},
      {"tmux", "\x1b[1;2~", {sc(71)}},
      // rxvt / urxvt
      {"rxvt", "\x1b[7~", {sc(71)}},
      {"rxvt", "\x1b[8~", {sc(79)}},
      {"rxvt", "\x1bOd", {sc(115)}},
      {"rxvt", "\x1bOc", {sc(116)}},
      {"rxvt", "\x1bOa", {sc(141)}},
      {"rxvt", "\x1bOb", {sc(145)}},
      {"rxvt", "\x1b[7^", {sc(119)}},
      {"rxvt", "\x1b[8^", {sc(117)}},
      {"rxvt", "\x1b[5^", {sc(132)}},
      {"rxvt", "\x1b[6^", {sc(118)}},
      {"rxvt", "\x1b[3^", {sc(147)}},
      {"rxvt", "\x1b[7@", {sc(119)}},
      {"rxvt", "\x1b[a", {sc(72)}},
      {"rxvt", "\x1b[b", {sc(80)}},
      {"rxvt", "\x1b[c", {sc(77)}},
      {"rxvt", "\x1b[d", {sc(75)}},
      {"rxvt", "\x1b[2$", {sc(82)}},
      {"rxvt", "\x1b[3$", {sc(83)}},
      {"rxvt", "\x1b[7$", {sc(71)}},
      {"rxvt", "\x1b[25~", {sc(86)}},
      {"rxvt", "\x1b[34~", {sc(93)}},
      {"rxvt", "\x1b[23$", {sc(135)}},
      {"rxvt", "\x1b[11^", {sc(94)}},
      {"rxvt", "\x1b\x1b[D", {sc(155)}},
      {"rxvt", "\x1b\x1b[5~", {sc(153)}},
      {"rxvt", "\x1b\x1bOP", {sc(104)}},
      {"rxvt-unicode", "\x1b\x1bOt", {sc(155)}},
      {"rxvt-unicode", "a\x1bOtb\x1bOqc", {ch('a'), sc(75), ch('b'), sc(79), ch('c')}},
      // st: the four arrows as keypad codes, the other keys as editing keys
      {"st", "\x1bOx", {sc(72)}},
      {"st", "\x1bOr", {sc(80)}},
      {"st", "\x1bOt", {sc(75)}},
      {"st", "\x1bOv", {sc(77)}},
      {"st", "\x1b[1~", {sc(71)}},
      {"st", "\x1b[4~", {sc(79)}},
      {"st", "\x1b[2~", {sc(82)}},
      {"st", "\x1b[3~", {sc(83)}},
      {"st", "\x1b[5~", {sc(73)}},
      {"st", "\x1b[6~", {sc(81)}},
      {"st", "\x1b[E", {kUnknown}},
      {"st", "\x1bOM", {ch(13)}},
      // mlterm and Eterm send every key as its keypad code (below); mlterm's
      // Home and End, and Eterm's own forms outside keypad transmit mode
      {"mlterm", "\x1bOH\x1bOF", {sc(71), sc(79)}},
      {"Eterm", "\x1b[7~\x1b[8~", {sc(71), sc(79)}},
      // st in its normal keypad mode: VT102 editing functions for some keys
      {"st", "\x1b[4h", {sc(82)}},
      {"st", "\x1b[4l", {sc(82)}},
      {"st", "\x1b[P", {sc(83)}},
      {"st", "\x1b[2K", {sc(83)}},
      {"st", "\x1b[L", {sc(146)}},
      {"st", "\x1b[J", {sc(117)}},
      {"st", "\x1b[K", {sc(79)}},
      {"st", "\x1b[2J", {sc(71)}},
      {"st", "\x1b[1;5P", {sc(94)}},
      {"st", "\x1b[5P", {sc(94)}},
      {"st", "\x1b[1P", {sc(59)}},
      {"st", "\x1b[4;5h", {kUnknown}},
      {"st", "\x1b[3J", {kUnknown}},
      {"st", "\x1b[?4h", {kUnknown}},
      {"st", "ab\x1b[P\x1b[4hc\x1b[J", {ch('a'), ch('b'), sc(83), sc(82), ch('c'), sc(117)}},
      // Linux console
      {"linux", "\x1b[[A", {sc(59)}},
      {"linux", "\x1b[[B", {sc(60)}},
      {"linux", "\x1b[[C", {sc(61)}},
      {"linux", "\x1b[[D", {sc(62)}},
      {"linux", "\x1b[[E", {sc(63)}},
      {"linux", "\x1b[[F", {kUnknown}},
      {"linux", "\x1b[G", {kUnknown}},
      // Alt as ESC and the key
      {"alt", "\x1b" "a", {sc(30)}},
      {"alt", "\x1bQ", {sc(16)}},
      {"alt", "\x1bm", {sc(50)}},
      {"alt", "\x1bz", {sc(44)}},
      {"alt", "\x1b" "1", {sc(120)}},
      {"alt", "\x1b" "9", {sc(128)}},
      {"alt", "\x1b" "0", {sc(129)}},
      {"alt", "\x1b-", {sc(130)}},
      {"alt", "\x1b=", {sc(131)}},
      {"alt", "\x1b.", {kUnknown}},
      {"alt", "\x1b\x7f", {kUnknown}},
      {"alt", "\x1b\r", {kUnknown}},
      {"alt", "\x1b\xc3\xa9", {kUnknown}},
      {"alt", "\x1b\x1bx", {ch(27), sc(45)}},
      {"alt", "\x1b\x1b\x1b[A", {ch(27), sc(152)}},
      {"alt", "\x1bO\x7f", {sc(24), ch(8)}},
      {"alt", "\x1b\x03", {ch(27), ch(3)}},
      // bytes outside sequences
      {"bytes", "a", {ch('a')}},
      {"bytes", "\x7f", {ch(8)}},
      {"bytes", "\x08", {ch(8)}},
      {"bytes", "\x03", {ch(3)}},
      {"bytes", "\r", {ch(13)}},
      {"bytes", "\t", {ch(9)}},
      {"bytes", "\n", {ch(10)}},
      {"bytes", "\x01\x1a\x1d", {ch(1), ch(26), ch(29)}},
      {"bytes", "\0"sv, {ch(0)}},
      {"bytes", "ab\x1b[Dc", {ch('a'), ch('b'), sc(75), ch('c')}},
      // UTF-8 to code page 437
      {"utf8", "\xc3\xa9", {ch(0x82)}},
      {"utf8", "\xc3\xbc", {ch(0x81)}},
      {"utf8", "\xc2\xa3", {ch(0x9c)}},
      {"utf8", "\xe2\x96\x91", {ch(0xb0)}},
      {"utf8", "\xe2\x82\xac", {kUnknown}},
      {"utf8", "\xf0\x9f\x98\x80", {kUnknown}},
      {"utf8", "\xe2\x99\xaa", {kUnknown}},
      {"utf8", "\xff", {kUnknown}},
      {"utf8", "\xa9", {kUnknown}},
      {"utf8", "\xc3" "a", {kUnknown, ch('a')}},
      {"utf8", "\xc0\xaf", {kUnknown, kUnknown}},
      {"utf8", "\xe0\x83\xa9", {kUnknown, kUnknown, kUnknown}},  // é, overlong
      {"utf8", "\xed\xa0\x80", {kUnknown, kUnknown, kUnknown}},
      {"utf8", "\xc3\x1b[A", {kUnknown, sc(72)}},
      // sequences without a meaning are consumed whole
      {"unknown", "\x1b[1;5;7;9X", {kUnknown}},
      {"unknown", "\x1b[?1;2c", {kUnknown}},
      {"unknown", "\x1b[<0;10;5M", {kUnknown}},
      {"unknown", "\x1b[199~x", {kUnknown, ch('x')}},
      {"unknown", "\x1b[200;1~x", {kUnknown, ch('x')}},
      {"unknown", "\x1b[99~", {kUnknown}},
      {"unknown", "\x1b[~", {kUnknown}},
      {"unknown", "\x1b[1;5Y", {kUnknown}},
      {"unknown", "\x1b[1;99D", {kUnknown}},
      {"unknown", "\x1b[1;5:3D", {kUnknown}},
      {"unknown", "\x1b[2 q", {kUnknown}},
      {"unknown", "\x1b[1;2;3;4;5;6;7;8;9;10A", {kUnknown}},
      {"unknown", "\x1b[2;5^", {kUnknown}},
      {"unknown", "\x1b[1;3Z", {kUnknown}},
      {"unknown", "\x1bOz", {kUnknown}},
      {"unknown", "\x1b[123456789012A", {kUnknown}},
      // control strings: consumed to ST (or BEL for OSC), one key, never typed
      {"strings", "\x1b]11;rgb:ffff/ffff/dddd\x07", {kUnknown}},
      {"strings", "\x1b]11;rgb:0/0/0\x1b\\", {kUnknown}},
      {"strings", "\x1bP1$r0m\x1b\\", {kUnknown}},
      {"strings", "\x1bP>|xterm(390)\x1b\\x", {kUnknown, ch('x')}},
      {"strings", "\x1b_Gi=1;OK\x1b\\", {kUnknown}},
      {"strings", "\x1b^private\x1b\\", {kUnknown}},
      {"strings", "\x1bXany\x07thing\x1b\\", {kUnknown}},
      {"strings", "\x1bPa\x07" "b\x1b\\", {kUnknown}},
      {"strings", "\x1b]0;\xc3\xa9t\xc3\x9c\x9c\x07", {kUnknown}},
      {"strings", "\x1b]\x1b\\", {kUnknown}},
      {"strings", "\x9d" "11;rgb:0/0/0\x07", {kUnknown}},
      {"strings", "\x90" "1$r2 q\x9c", {kUnknown}},
      {"strings", "\x9f" "x\x1b\\", {kUnknown}},
      {"strings", "\x9e" "x\x9c" "a", {kUnknown, ch('a')}},
      {"strings", "\x98" "x\x9c", {kUnknown}},
      {"8-bit", "\x9b" "A\x8fP\x9b" "3~\x9b" "1;5D", {sc(72), sc(59), sc(83), sc(115)}},
      {"strings", "a\x1b]2;t\x07" "b", {ch('a'), kUnknown, ch('b')}},
      // an ESC before a string is the Esc key: no terminal sends Alt with one
      {"strings", "\x1b\x1b]2;t\x07", {ch(27), kUnknown}},
      {"strings", "\x1b\x90x\x9c", {ch(27), kUnknown}},
      // a string cut short by ESC: the ESC begins what follows
      {"strings", "\x1b]2;t\x1b[A", {kUnknown, sc(72)}},
      {"strings", "\x1bPq\x1bx", {kUnknown, sc(45)}},
      {"strings", "\x1b]2;t\x03", {kUnknown, ch(3)}},
      // X10 mouse reports: CSI M and three raw bytes
      {"mouse", "\x1b[M !!", {kUnknown}},
      {"mouse", "\x1b[M#\xff\x7f" "a", {kUnknown, ch('a')}},
      {"mouse", "\x1b[M\x1b\x1b\x7f", {kUnknown}},
      {"mouse", "\x1b[M \x03", {kUnknown, ch(3)}},
      {"mouse", "\x1b\x1b[M !!", {ch(27), kUnknown}},
      {"mouse", "\x1b[<0;10;5M", {kUnknown}},
      {"mouse", "\x1b[32;10;5M", {kUnknown}},
      // a byte that cannot continue a sequence ends it and counts itself
      {"broken", "\x1b[1\x03", {kUnknown, ch(3)}},
      {"broken", "\x1b[1;\x1b[B", {kUnknown, sc(80)}},
      {"broken", "\x1b[[\r", {kUnknown, ch(13)}},
      {"broken", "\x1bO1\x7f", {kUnknown, ch(8)}},
  };
  // The keypad in keypad transmit mode with NumLock off, as rxvt-unicode,
  // mlterm and Eterm send it: the key printed on each; 5 has none.
  const struct {
    // The array is local to the lambda, but the views point at literals, so the rows copied from
    // it stay valid.
    std::string_view bytes;
    Key key;
  } keypad[] = {
      {"\x1bOp", sc(82)}, {"\x1bOq", sc(79)}, {"\x1bOr", sc(80)},   {"\x1bOs", sc(81)},
      {"\x1bOt", sc(75)}, {"\x1bOu", kUnknown}, {"\x1bOv", sc(77)}, {"\x1bOw", sc(71)},
      {"\x1bOx", sc(72)}, {"\x1bOy", sc(73)}, {"\x1bOn", sc(83)},   {"\x1bOM", ch(13)},
      {"\x1bOk", ch('+')}, {"\x1bOm", ch('-')}, {"\x1bOj", ch('*')}, {"\x1bOo", ch('/')},
  };
  // The same 16 codes are entered once for each of the three families, 48 rows in all, so that a
  // failure names the terminal concerned.
  for (const char* family : {"rxvt-unicode", "mlterm", "Eterm"}) {
    for (const auto& code : keypad) rows.push_back({family, code.bytes, {code.key}});
  }
  return rows;
  }();
  return table;
}

// The simplest arrival: all bytes in one feed() and no time passing, so every key has to come from
// the bytes alone.
TEST(KeyDecoder, DecodesEverySequenceFedWhole) {
  for (const Case& c : cases()) {
    KeyDecoder decoder;
    decoder.feed(c.bytes, kStart);
    // Compared as text from describe(), so a mismatch shows both key lists in readable form.
    EXPECT_EQ(describe(drain(decoder, kStart)), describe(c.keys))
        << c.family << " " << testing::PrintToString(std::string(c.bytes));
    // No deadline means that nothing is held back. A decoder that gave the right keys but still
    // waited for more bytes would pass the check above and fail here.
    EXPECT_EQ(decoder.deadline(), std::nullopt) << testing::PrintToString(std::string(c.bytes));
  }
}

// A read from a terminal may end anywhere in a sequence, so the decoder must carry its state from
// one feed() to the next and give no key too early.
TEST(KeyDecoder, DecodesEverySequenceSplitAtEveryOffset) {
  for (const Case& c : cases()) {
    // Offsets run from 1 to size - 1, so both parts hold something: "\x1b[1;5D" has 6 bytes and is
    // tried with 5 splits, while a case of one byte has none.
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      decoder.feed(c.bytes.substr(0, split), kStart);
      // Draining between the parts is what catches an early decision. With "ab\x1b[Dc" split after
      // 3 bytes, this gives a and b while the ESC stays held.
      std::vector<Key> keys = drain(decoder, kStart);
      decoder.feed(c.bytes.substr(split), kStart);
      for (const Key& key : drain(decoder, kStart)) keys.push_back(key);
      EXPECT_EQ(describe(keys), describe(c.keys))
          << c.family << " " << testing::PrintToString(std::string(c.bytes)) << " split at "
          << split;
    }
  }
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyAfterTheTimeout) {
  // The limits are written out as 99ms and 100ms here, so changing kLoneEscTime fails this test
  // and not just the checks that use the constant.
  KeyDecoder decoder;
  decoder.feed(27, kStart);
  EXPECT_EQ(decoder.next(kStart), std::nullopt);
  // The deadline is the moment from which next() would settle the held ESC, so a caller knows how
  // long it may wait for more input.
  EXPECT_EQ(decoder.deadline(), kStart + KeyDecoder::kLoneEscTime);
  EXPECT_EQ(decoder.next(kStart + 99ms), std::nullopt);
  // The limit is inclusive: at exactly 100ms the ESC is a key, and with it the deadline goes away.
  EXPECT_EQ(decoder.next(kStart + 100ms), ch(27));
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoder, KeyAfterEscWithinTimeoutIsAlt) {
  KeyDecoder decoder;
  decoder.feed(27, kStart);
  // 90ms is inside the lone ESC's 100ms, so the two bytes join into the same key as "\x1b" "a" fed
  // at once.
  decoder.feed('a', kStart + 90ms);
  EXPECT_EQ(describe(drain(decoder, kStart + 90ms)), describe({sc(30)}));
}

// The timeout is a boundary both ways: a key typed just inside it makes Alt
// with the ESC, one typed exactly at it finds the ESC already the Esc key,
// as a wait for a key that ended at that moment would have.
TEST(KeyDecoder, KeyAtTheTimeoutItselfIsNoLongerAlt) {
  const struct {
    const char* when;
    // Held in the clock's own unit, since whole milliseconds could not express the limit less one
    // nanosecond.
    KeyDecoder::Clock::duration after_esc;
    std::vector<Key> keys;
  } cases[] = {
      {"just inside", KeyDecoder::kLoneEscTime - 1ns, {sc(30)}},
      {"exactly at", KeyDecoder::kLoneEscTime, {ch(27), ch('a')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    KeyDecoder decoder;
    decoder.feed(27, kStart);
    // next() isn't called between the two bytes, so the decision rests on the time that comes with
    // the second one.
    decoder.feed('a', kStart + c.after_esc);
    EXPECT_EQ(describe(drain(decoder, kStart + c.after_esc)), describe(c.keys));
  }
}

TEST(KeyDecoder, KeysArrivingAfterTheTimeoutAreTheirOwn) {
  // Nobody asked for a key in between: the late byte itself settles the ESC.
  KeyDecoder decoder;
  decoder.feed(27, kStart);
  // 130ms is past the 100ms limit, so "[A" is not the rest of an Up key (sc(72)) but two typed
  // characters after an Esc key.
  decoder.feed("[A", kStart + 130ms);
  EXPECT_EQ(describe(drain(decoder, kStart + 130ms)), describe({ch(27), ch('['), ch('A')}));
}

TEST(KeyDecoder, EscTypedTwiceGivesTwoEscKeys) {
  KeyDecoder decoder;
  decoder.feed("\x1b\x1b", kStart);
  // Two ESCs may still be the start of a sequence with Alt, as in "\x1b\x1b[D", so neither of them
  // is given out before the limit.
  EXPECT_EQ(decoder.next(kStart + 1ms), std::nullopt);
  EXPECT_EQ(describe(drain(decoder, kStart + 100ms)), describe({ch(27), ch(27)}));
}

TEST(KeyDecoder, TimeoutCountsFromTheLastByte) {
  KeyDecoder decoder;
  decoder.feed("\x1b[", kStart);
  // The '1' comes 400ms after "\x1b[", inside the 500ms a sequence's next byte may take, and
  // starts that time anew: 400 + 500 = 900. Counted from the first byte, the sequence would have
  // ended at 500ms.
  decoder.feed('1', kStart + 400ms);
  EXPECT_EQ(decoder.next(kStart + 899ms), std::nullopt);
  EXPECT_EQ(decoder.deadline(), kStart + 900ms);
  // The unfinished "\x1b[1" comes out as a single key without a meaning, not as the characters '['
  // and '1'.
  EXPECT_EQ(describe(drain(decoder, kStart + 900ms)), describe({kUnknown}));
}

TEST(KeyDecoder, UnfinishedSequencesTimeOutAsOneKey) {
  // Not every row gives one key. "\x1bO" is Alt with O as long as nothing follows, so "\x1b\x1bO"
  // is Esc and then Alt-O, while "\x1b\x1b[1" is one broken sequence. In "\x1b]2;t\x1b" the last
  // ESC might have begun the string's end, so it becomes an Esc key of its own.
  const struct {
    std::string_view bytes;
    std::vector<Key> keys;
  } timeouts[] = {
      {"\x1b[1;5", {kUnknown}},  {"\x1b[", {kUnknown}},  {"\x1b[[", {kUnknown}},
      {"\x1bO", {sc(24)}},       {"\x1bO1;", {kUnknown}}, {"\xe2\x96", {kUnknown}},
      {"\x1b\x1bO", {ch(27), sc(24)}}, {"\x1b\x1b[1", {kUnknown}}, {"\x1b\xc3", {kUnknown}},
      {"ab\x1b", {ch('a'), ch('b'), ch(27)}},
      // a string introducer alone was Alt with its key
      {"\x1bP", {sc(25)}},      {"\x1bX", {sc(45)}},     {"\x1b]", {kUnknown}},
      {"\x1b\x1bP", {ch(27), sc(25)}}, {"\x90", {kUnknown}},
      // a string or report cut short by a pause: one key, the rest unread
      {"\x1b]11;rgb", {kUnknown}}, {"\x1bPq", {kUnknown}}, {"\x1b]2;t\x1b", {kUnknown, ch(27)}},
      {"\x1b[M", {kUnknown}},      {"\x1b[M !", {kUnknown}},
  };
  for (const auto& t : timeouts) {
    KeyDecoder decoder;
    decoder.feed(t.bytes, kStart);
    // Drained once, 500ms after the feed. That is the longer of the two limits, so a lone ESC is
    // settled by then as well.
    EXPECT_EQ(describe(drain(decoder, kStart + KeyDecoder::kSequenceByteTime)), describe(t.keys))
        << testing::PrintToString(std::string(t.bytes));
    // Settling must leave the decoder idle, with no second timeout still to come for the same
    // bytes.
    EXPECT_EQ(decoder.deadline(), std::nullopt);
  }
}

// A sequence cut short by the timeout gives one key without a character:
// nothing of it ("5", ";", "D") is ever typed into a line.
TEST(KeyDecoder, NoCharacterFromHalfASequence) {
  for (const Case& c : cases()) {
    // Only sequences begun by ESC [ or ESC O are cut, since a prefix of plain text such as "ab" is
    // rightly a character. The size is tested first, so both indexes are in range.
    if (c.bytes.size() < 3 || c.bytes[0] != '\x1b' || (c.bytes[1] != '[' && c.bytes[1] != 'O')) {
      continue;
    }
    // Prefixes start with the two introducer bytes and stop one short of the whole: "\x1b[1;5D" is
    // cut to 2, 3, 4 and 5 bytes.
    for (std::size_t length = 2; length < c.bytes.size(); ++length) {
      const std::string_view prefix = c.bytes.substr(0, length);
      // Decoded without any time passing, just to learn whether the prefix already holds a
      // complete key.
      const std::vector<Key> keys = decode(prefix);
      KeyDecoder decoder;
      decoder.feed(prefix, kStart);
      const std::vector<Key> timed_out = drain(decoder, kStart + KeyDecoder::kSequenceByteTime);
      // Happens in rows with several sequences: "\x1bOH\x1bOF" cut to 3 bytes is a whole Home key.
      if (!keys.empty()) continue;  // the prefix was already a whole key
      // An assertion that stops the test, because the next line reads element 0, which an empty
      // list doesn't have.
      ASSERT_EQ(timed_out.size(), 1u) << testing::PrintToString(std::string(prefix));
      EXPECT_FALSE(timed_out[0].is_character()) << testing::PrintToString(std::string(prefix));
    }
  }
}

TEST(KeyDecoder, ClearDropsKeysAndHeldBytes) {
  KeyDecoder decoder;
  // Leaves both kinds of state behind: a and b are finished keys waiting to be taken, and
  // "\x1b[1;" is an unfinished sequence.
  decoder.feed("ab\x1b[1;", kStart);
  decoder.clear();
  EXPECT_EQ(decoder.next(kStart), std::nullopt);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  // Had the held bytes survived clear(), this D would end their sequence. As a plain character it
  // shows that they are gone.
  decoder.feed("D", kStart);
  EXPECT_EQ(describe(drain(decoder, kStart)), describe({ch('D')}));
}

// Unlike an ordinary sequence, a control string or mouse report must not be forgotten by clear():
// its remaining bytes are still on their way, and "0/0/0" would otherwise be typed as text.
TEST(KeyDecoder, ClearKeepsConsumingAStringOrReportBegun) {
  // The pairs stop at different depths: inside a string's text, between the ESC and the backslash
  // of its end, and before the three raw bytes of a mouse report.
  for (const auto& [begun, rest] : {std::pair{"\x1b]11;rgb:"sv, "0/0/0\x07"sv},
                                    std::pair{"\x1bPq"sv, "#0;2\x1b\\"sv},
                                    std::pair{"\x1b]2;t\x1b"sv, "\\"sv},
                                    std::pair{"\x1b[M"sv, " !!"sv}}) {
    KeyDecoder decoder;
    decoder.feed(begun, kStart);
    decoder.clear();
    decoder.feed(rest, kStart);
    decoder.feed("x", kStart);
    // Just the x: the string or report begun before clear() doesn't even leave the unknown key it
    // would give otherwise.
    EXPECT_EQ(describe(drain(decoder, kStart)), describe({ch('x')}))
        << testing::PrintToString(std::string(begun));
  }
}

// The answers to the start's two questions, the cursor style report (DECRQSS)
// and the device attributes, come among the keys typed ahead.
TEST(KeyDecoder, AnswersAreTakenSilentlyWhileAwaited) {
  const struct {
    std::string_view bytes;
    std::vector<Key> keys;
    // The style cursor_style() must give, empty where no usable report came: a report of 2 or 6 is
    // kept, one of 9 is not.
    std::optional<int> style;
    // The device attributes end the wait, whether or not a style came before them. A style report
    // alone leaves it going, and so does "\x1b[>0;1c", which is not the answer asked for and
    // counts as an unknown key.
    bool still_awaiting;
  } cases[] = {
      {"\x1bP1$r2 q\x1b\\\x1b[?62;22c", {}, 2, false},
      {"ab\x1bP1$r4 q\x1b\\c\x1b[?1;2cd", {ch('a'), ch('b'), ch('c'), ch('d')}, 4, false},
      {"\x1b[?6c", {}, std::nullopt, false},
      {"\x1bP0$r\x1b\\\x1b[?6c", {}, std::nullopt, false},
      {"\x1bP0$r6 q\x1b\\\x1b[?6c", {}, 6, false},
      {"\x90" "1$r3 q\x9c\x9b?6c", {}, 3, false},
      {"\x1bP1$r9 q\x1b\\\x1b[?6c", {}, std::nullopt, false},
      {"\x1bP1$r2 q\x1b\\", {}, 2, true},
      {"\x1b[?6c\x1b[?6c", {kUnknown}, std::nullopt, false},
      {"\x1b[?6c\x1bP1$r2 q\x1b\\", {kUnknown}, std::nullopt, false},
      {"\x1b\x1bP1$r2 q\x1b\\\x1b\x1b[?6c", {ch(27), ch(27)}, 2, false},
      {"\x1bP1$r2 q\x1b\x1b[?6c", {kUnknown}, std::nullopt, false},
      {"\x1b[>0;1c\x1b]2;t\x07", {kUnknown, kUnknown}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    // Starts at 0, so the first round feeds an empty piece and then all the bytes together. An
    // empty feed must change nothing.
    for (std::size_t split = 0; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      // Must come before the bytes: the same answers fed without it are keys without a meaning, as
      // AnUnaskedStyleReportIsAKeyWithoutMeaning shows.
      decoder.await_replies();
      decoder.feed(c.bytes.substr(0, split), kStart);
      std::vector<Key> keys = drain(decoder, kStart);
      decoder.feed(c.bytes.substr(split), kStart);
      for (const Key& key : drain(decoder, kStart)) keys.push_back(key);
      const auto style = decoder.cursor_style();
      EXPECT_EQ(describe(keys), describe(c.keys)) << testing::PrintToString(std::string(c.bytes));
      EXPECT_EQ(style ? std::optional<int>(*style) : std::nullopt, c.style)
          << testing::PrintToString(std::string(c.bytes));
      EXPECT_EQ(decoder.awaiting_replies(), c.still_awaiting)
          << testing::PrintToString(std::string(c.bytes));
    }
  }
}

TEST(KeyDecoder, AnUnaskedStyleReportIsAKeyWithoutMeaning) {
  KeyDecoder decoder;
  // The same kind of answers as above, but await_replies() was never called: each becomes one
  // unknown key, and the style stays unset.
  decoder.feed("\x1bP1$r2 q\x1b\\\x1b[?6c", kStart);
  EXPECT_EQ(describe(drain(decoder, kStart)), describe({kUnknown, kUnknown}));
  EXPECT_EQ(decoder.cursor_style(), std::nullopt);
}

TEST(KeyDecoder, AReportInterruptedByClearStillCounts) {
  KeyDecoder decoder;
  decoder.await_replies();
  decoder.feed("x\x1bP1$r2", kStart);
  // Drops the typed x but not the report begun: "1$r2" has to be remembered, or the " q" that
  // follows could not complete it to style 2.
  decoder.clear();
  decoder.feed(" q\x1b\\\x1b[?6c", kStart);
  // No key at all comes out: the x was cleared, and both answers were awaited.
  EXPECT_TRUE(drain(decoder, kStart).empty());
  EXPECT_EQ(decoder.cursor_style(), 2);
  EXPECT_FALSE(decoder.awaiting_replies());
}

// A slow link may hold any byte back: each byte of a sequence or string
// begun may come up to just under half a second after the one before, and
// the byte after a lone ESC just under a tenth of one.
TEST(KeyDecoder, DecodesEverySequenceOverASlowLink) {
  for (const Case& c : cases()) {
    KeyDecoder decoder;
    Time now = kStart;
    std::vector<Key> keys;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      if (i > 0) {
        // The pause depends on the byte before: 99ms after an ESC, 499ms after another byte. The
        // bytes of "\x1b[1;5D" thus come at 0, 99, 598, 1097, 1596 and 2095ms, far longer in all
        // than one limit, which shows that each byte gets its own time.
        now += c.bytes[i - 1] == '\x1b' ? KeyDecoder::kLoneEscTime - 1ms
                                         : KeyDecoder::kSequenceByteTime - 1ms;
      }
      decoder.feed(static_cast<std::uint8_t>(c.bytes[i]), now);
      // Drained at each arrival, so a key given before its sequence is complete would turn up in
      // the list.
      for (const Key& key : drain(decoder, now)) keys.push_back(key);
    }
    EXPECT_EQ(describe(keys), describe(c.keys))
        << c.family << " " << testing::PrintToString(std::string(c.bytes));
  }
}

// Past its limit a byte belongs to the sequence no longer; Ctrl-C never
// waits for it.
TEST(KeyDecoder, SlowLinkLimits) {
  const struct {
    const char* name;
    std::string_view begun;
    // The time between the two feeds. The rows come in pairs around a limit, 99 and 100ms or 499
    // and 500ms, and the rows with 0ms show that Ctrl-C acts without any wait.
    KeyDecoder::Clock::duration pause;
    std::string_view rest;
    std::vector<Key> keys;
  } cases[] = {
      {"ESC, then a byte just inside the lone ESC's time", "\x1b", 99ms, "[A", {sc(72)}},
      {"ESC, then a byte at the lone ESC's time", "\x1b", 100ms, "[A", {ch(27), ch('['), ch('A')}},
      {"a sequence's byte just inside its time", "\x1b[1;5", 499ms, "D", {sc(115)}},
      {"a sequence's byte at its time", "\x1b[1;5", 500ms, "D", {kUnknown, ch('D')}},
      {"SS3's byte just inside its time", "\x1bO", 499ms, "t", {sc(75)}},
      {"a string's byte just inside its time", "\x1b]2;t", 499ms, "\x07x", {kUnknown, ch('x')}},
      {"a string's ST just inside its time", "\x1b]2;t\x1b", 499ms, "\\x", {kUnknown, ch('x')}},
      {"a character's byte just inside its time", "\xc3", 499ms, "\xa9", {ch(0x82)}},
      {"Ctrl-C cuts a sequence", "\x1b[1;5", 0ms, "\x03", {kUnknown, ch(3)}},
      {"Ctrl-C cuts a string", "\x1bPq", 0ms, "\x03", {kUnknown, ch(3)}},
      {"Ctrl-C cuts a mouse report", "\x1b[M!", 0ms, "\x03", {kUnknown, ch(3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.feed(c.begun, kStart);
    // One nanosecond before the rest arrives no limit has been reached yet, even in the rows that
    // pause for exactly 100 or 500ms. What happens at the limit is therefore decided by the second
    // feed. With a pause of 0 this time lies just before the first feed and settles nothing
    // either.
    std::vector<Key> keys = drain(decoder, kStart + c.pause - 1ns);
    decoder.feed(c.rest, kStart + c.pause);
    for (const Key& key : drain(decoder, kStart + c.pause)) keys.push_back(key);
    EXPECT_EQ(describe(keys), describe(c.keys));
    // In every row the rest completes or breaks what was begun, so nothing may be left waiting.
    EXPECT_EQ(decoder.deadline(), std::nullopt);
  }
}

// The terminal's answers to the start's questions may come over a slow link
// while the passphrase is typed: split anywhere, even just after their ESC,
// they never become keys, and the keys typed around them stay as typed.
TEST(KeyDecoder, AnswersSplitByASlowLinkNeverBecomeKeys) {
  // Both answers back to back: a style report of 2, ended by ESC and a backslash, then the device
  // attributes. That makes three ESCs, each of which could be mistaken for an Esc key.
  constexpr std::string_view kAnswers = "\x1bP1$r2 q\x1b\\\x1b[?62;22c";
  // The first pause is long enough to turn an ESC into the Esc key if no answers were awaited. The
  // second is the longest one that still keeps a sequence together.
  for (const auto pause : {KeyDecoder::kLoneEscTime, KeyDecoder::kSequenceByteTime - 1ms}) {
    KeyDecoder decoder;
    // From here until the device attributes are in, an ESC is given the longer time of a
    // sequence's byte, since it may begin an answer.
    decoder.await_replies();
    Time now = kStart;
    decoder.feed("se", now);
    std::vector<Key> keys = drain(decoder, now);
    for (char byte : kAnswers) {
      now += pause;
      decoder.feed(static_cast<std::uint8_t>(byte), now);
      for (const Key& key : drain(decoder, now)) keys.push_back(key);
    }
    decoder.feed("cret", now);
    // An hour later every limit has passed, so a byte of the answers still held would come out as
    // a key and spoil the comparison.
    for (const Key& key : drain(decoder, now + 1h)) keys.push_back(key);
    // The two halves "se" and "cret" must read as one word typed without a break.
    EXPECT_EQ(describe(keys), describe(typed_keys("secret")));
    EXPECT_EQ(decoder.cursor_style(), 2);
    EXPECT_FALSE(decoder.awaiting_replies());
  }
}

// Once the answers are in, a lone ESC is the Esc key after its own time again.
TEST(KeyDecoder, LoneEscTimeAgainOnceTheAnswersAreIn) {
  KeyDecoder decoder;
  decoder.await_replies();
  decoder.feed('\x1b', kStart);
  // While answers are awaited, the ESC is held for 500ms in place of 100ms.
  EXPECT_EQ(decoder.deadline(), kStart + KeyDecoder::kSequenceByteTime);
  // "[?6c" completes the held ESC to the device attributes and so ends the wait. The second ESC,
  // in the same feed, must already get the short time.
  decoder.feed("[?6c\x1b", kStart);
  EXPECT_EQ(decoder.deadline(), kStart + KeyDecoder::kLoneEscTime);
}

// What a terminal sends between "CSI 200 ~" and "CSI 201 ~" is one paste:
// its keys carry its number, its CR, LF and Tab act as typed, and an ESC in
// it, with all it would begin, is no key.
TEST(KeyDecoder, Pastes) {
  // Pasted keys are marked, typed ones are not, and several rows turn on that difference. A Ctrl-C
  // ends the paste and is itself a typed key, as is the b after it, and the end marker that
  // follows then gives nothing. A second start marker inside a paste opens no new one, so the keys
  // on both sides of it carry the same number.
  const struct {
    const char* name;
    std::string_view bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"characters", "\x1b[200~ab\x1b[201~", {pasted(ch('a')), pasted(ch('b'))}},
      {"line ends and Tab", "\x1b[200~a\rb\tc\nd\x1b[201~",
       {pasted(ch('a')), pasted(ch(13)), pasted(ch('b')), pasted(ch(9)), pasted(ch('c')),
        pasted(ch(10)), pasted(ch('d'))}},
      {"DEL and UTF-8", "\x1b[200~\x7f\xc3\xa9\xe2\x82\xac\x1b[201~",
       {pasted(ch(8)), pasted(ch(0x82)), pasted(kUnknown)}},
      {"sequences in it give nothing", "\x1b[200~a\x1b[Ab\x1bOtc\x1bxd\x1b\x1b[De\x1b[201~",
       {pasted(ch('a')), pasted(ch('b')), pasted(ch('c')), pasted(ch('d')), pasted(ch('e'))}},
      {"strings in it give nothing", "\x1b[200~a\x1b]2;t\x07" "b\x1bPq\x1b\\c\x9b" "A\x1b[201~",
       {pasted(ch('a')), pasted(ch('b')), pasted(ch('c'))}},
      {"a string left open ends at the paste's end", "\x1b[200~a\x1b]2;t\x1b[201~b",
       {pasted(ch('a')), ch('b')}},
      {"no mouse report in a paste", "\x1b[200~\x1b[M\x1b[201~x", {ch('x')}},
      {"an ESC just before its end", "\x1b[200~a\x1b\x1b[201~", {pasted(ch('a'))}},
      {"Ctrl-C ends it", "\x1b[200~a\x03" "b\x1b[201~", {pasted(ch('a')), ch(3), ch('b')}},
      {"Ctrl-C cuts a sequence in it", "\x1b[200~\x1b[1\x03" "b", {ch(3), ch('b')}},
      {"keys around it are typed", "x\x1b[A\x1b[200~a\x1b[201~\x1b[Ay",
       {ch('x'), sc(72), pasted(ch('a')), sc(72), ch('y')}},
      {"each paste its number", "\x1b[200~a\x1b[201~\x1b[200~b\x1b[201~",
       {pasted(ch('a'), 1), pasted(ch('b'), 2)}},
      {"a second start inside one", "\x1b[200~a\x1b[200~b\x1b[201~",
       {pasted(ch('a')), pasted(ch('b'))}},
      {"an end without a start", "\x1b[201~x", {ch('x')}},
      {"an empty paste", "\x1b[200~\x1b[201~x", {ch('x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Split at every offset, and so also inside the start and end markers, which must be
    // recognised when they come in two pieces.
    for (std::size_t split = 0; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      decoder.feed(c.bytes.substr(0, split), kStart);
      std::vector<Key> keys = drain(decoder, kStart);
      decoder.feed(c.bytes.substr(split), kStart);
      // Drained an hour on, so a marker or sequence left unfinished would show up as an extra key.
      for (const Key& key : drain(decoder, kStart + 1h)) keys.push_back(key);
      EXPECT_EQ(describe(keys), describe(c.keys)) << "split at " << split;
      // 0 means that no paste is open. This holds in every row, whether an end marker or Ctrl-C
      // closed it.
      EXPECT_EQ(decoder.paste(), 0);
    }
  }
}

// A paste refused goes whole, to its end, however its bytes come; keys
// after it, and the next paste, come as ever.
TEST(KeyDecoder, ARefusedPasteIsDroppedToItsEnd) {
  KeyDecoder decoder;
  decoder.feed("\x1b[200~abc", kStart);
  // Takes a alone, so b and c are still queued when the paste is refused.
  EXPECT_EQ(decoder.next(kStart), pasted(ch('a')));
  // paste() gives the number of the paste still open, which is what refuse_paste() takes.
  EXPECT_EQ(decoder.paste(), 1);
  decoder.refuse_paste(1);
  // The refusal reaches back to keys already decoded: b and c are gone, too.
  EXPECT_EQ(decoder.next(kStart), std::nullopt);
  // An hour's pause doesn't end a refused paste. Its text, its arrow sequence and its line end are
  // all dropped, so nothing of it can act as Enter.
  decoder.feed("def\x1b[A\r", kStart + 1h);
  EXPECT_EQ(decoder.next(kStart + 1h), std::nullopt);
  // The end marker makes g a typed key again. The next paste has number 2: a refused paste has
  // used up its own number.
  decoder.feed("\x1b[201~g\x1b[200~h\x1b[201~", kStart + 2h);
  EXPECT_EQ(describe(drain(decoder, kStart + 2h)), describe({ch('g'), pasted(ch('h'), 2)}));
  // One whose end never comes ends at the break key.
  decoder.feed("\x1b[200~i", kStart + 3h);
  // This is the third paste, so its number is 3. The i already decoded goes with it.
  decoder.refuse_paste(3);
  // j still belongs to the refused paste and is dropped. Ctrl-C gets through as a key and closes
  // the paste, so k is typed.
  decoder.feed("j\x03k", kStart + 3h);
  EXPECT_EQ(describe(drain(decoder, kStart + 3h)), describe({ch(3), ch('k')}));
}

TEST(KeyDecoder, ClearInsideAPasteDropsItsRest) {
  KeyDecoder decoder;
  decoder.feed("x\x1b[200~ab", kStart);
  // Drops x, a and b, but the decoder has to remember that a paste is open. Otherwise c and d, the
  // rest of a text whose beginning is gone, would arrive as keys.
  decoder.clear();
  decoder.feed("cd\x1b[201~e", kStart);
  EXPECT_EQ(describe(drain(decoder, kStart)), describe({ch('e')}));
}

TEST(KeyDecoder, TypedAheadKeysAreAllKeptInOrder) {
  std::string paste;
  std::vector<Key> expected;
  // 255 letters, then Left and Enter: 257 keys from 259 bytes in one feed, none of them taken
  // before all have arrived. The letters run through the alphabet in turn, so a lost or swapped
  // key shows.
  for (int i = 0; i < 255; ++i) {
    const auto c = static_cast<std::uint8_t>('a' + i % 26);
    paste += static_cast<char>(c);
    expected.push_back(ch(c));
  }
  paste += "\x1b[D\r";
  expected.push_back(sc(75));
  expected.push_back(ch(13));
  EXPECT_EQ(describe(decode(paste)), describe(expected));
}

// Bytes drawn mostly from what sequences are made of, so that random streams
// run through every state and its exits.
std::string random_stream(std::mt19937& random, std::size_t length) {
  // Characters that occur more than once, such as ESC, '[', 'O' and ';', are drawn more often,
  // which makes real sequences likely. The list holds both 7-bit and 8-bit introducers, string
  // ends, Ctrl-C and parts of UTF-8 characters.
  static constexpr std::string_view kAlphabet = "\x1b\x1b\x1b[[OO;;0123456789~$^@ABCDHFPZabcd?:< \x03\r\x7f\xc3\xa9\xe2\x96\xf0\x9f\xed\xff\x80"
      "P]X_\\\a\x90\x9c\x9b\x9dMhJKL";
  // The distribution includes its upper bound, so it can give size(), one past the last character
  // of the alphabet. That extra index stands for a byte drawn from all 256 values, so bytes
  // missing from the alphabet, NUL among them, occur as well.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(kAlphabet.size()));
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    const int index = pick(random);
    bytes += index == static_cast<int>(kAlphabet.size()) ? static_cast<char>(random() & 0xFF)
                                                        : kAlphabet[static_cast<std::size_t>(index)];
  }
  return bytes;
}

// Needs no list of right keys: the same bytes at the same time have to give the same keys however
// they are divided among calls, so the decoder fed whole serves as the measure for the one fed in
// pieces.
TEST(KeyDecoder, RandomStreamsDecodeTheSameHoweverTheyAreCut) {
  // A fixed seed, so a failing stream comes up again in the next run.
  std::mt19937 random(20261222);
  for (int round = 0; round < 300; ++round) {
    // 1 to 64 bytes, never an empty stream.
    const std::string bytes = random_stream(random, 1 + random() % 64);
    KeyDecoder whole;
    whole.feed(bytes, kStart);
    // Drained after the longest limit, so whatever the stream leaves unfinished at its end is
    // settled and counted.
    const std::vector<Key> expected = drain(whole, kStart + KeyDecoder::kSequenceByteTime);
    EXPECT_EQ(whole.deadline(), std::nullopt);
    // A byte may be part of a key or give one, but never two, so the keys can't outnumber the
    // bytes.
    EXPECT_LE(expected.size(), bytes.size()) << "a key from no byte";

    KeyDecoder pieces;
    std::vector<Key> keys;
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t length = 1 + random() % 5;
      // Pieces of 1 to 5 bytes. substr() shortens the last one, and `at` may then pass the end,
      // which just stops the loop.
      pieces.feed(std::string_view(bytes).substr(at, length), kStart);
      at += length;
      // Drained at kStart, so no time passes between pieces and no limit can make the two decoders
      // differ.
      for (const Key& key : drain(pieces, kStart)) keys.push_back(key);
    }
    for (const Key& key : drain(pieces, kStart + KeyDecoder::kSequenceByteTime)) keys.push_back(key);
    EXPECT_EQ(describe(keys), describe(expected)) << testing::PrintToString(bytes);
  }
}

TEST(KeyDecoder, RandomStreamsWithPausesConsumeEveryByte) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = random_stream(random, 1 + random() % 64);
    KeyDecoder decoder;
    Time now = kStart;
    std::size_t keys = 0;
    for (char byte : bytes) {
      // Pauses of 0 to 39ms stay under even the lone ESC's 100ms, and the time counts from the
      // last byte, so no limit is reached before the final drain.
      now += std::chrono::milliseconds(random() % 40);
      decoder.feed(static_cast<std::uint8_t>(byte), now);
      // Drained after about half of the bytes, so keys are sometimes taken at once and sometimes
      // pile up over several feeds.
      if (random() % 2) keys += drain(decoder, now).size();
    }
    // 500ms after the last byte everything held must come out, which the missing deadline on the
    // next line confirms.
    keys += drain(decoder, now + KeyDecoder::kSequenceByteTime).size();
    EXPECT_EQ(decoder.deadline(), std::nullopt) << testing::PrintToString(bytes);
    EXPECT_LE(keys, bytes.size()) << testing::PrintToString(bytes);
    EXPECT_GE(keys, 1u);
  }
}

}  // namespace
}  // namespace mero::terminal

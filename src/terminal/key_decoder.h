#pragma once
// KeyDecoder: turns the bytes a terminal sends for key presses into Keys. Pure:
// the caller feeds bytes with the time they arrived and asks for keys with the
// time now, so a lone ESC is told from the start of a sequence by a timeout.
// The terminal's own strings and reports among the keys (control strings,
// mouse reports, answers to the start's questions) are consumed whole. The
// bytes of a bracketed paste are its keys, never a sequence.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "dialogue/key.h"
#include "terminal/charset.h"
#include "terminal/key_queue.h"
#include "terminal/key_sequences.h"

namespace mero::terminal {

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  // How long a lone ESC waits for a byte that would make it the start of a
  // sequence (or Alt with a key) before it is the Esc key.
  static constexpr std::chrono::milliseconds kLoneEscTime{100};
  // How long each further byte of a sequence or control string already
  // begun is waited for, as a slow link may split it anywhere; after that
  // it counts as a key without a meaning. An ESC while the terminal's
  // answers are awaited waits as long, as it may begin one of them; so does
  // an ESC inside a paste, which is never the Esc key and may begin the
  // paste's closing mark.
  static constexpr std::chrono::milliseconds kSequenceByteTime{500};

  // `typed`: what typed bytes above 127 stand for in the terminal's charset;
  // nothing when they are UTF-8.
  explicit KeyDecoder(std::optional<TypedBytes> typed = std::nullopt) : typed_(typed) {}

  void feed(std::uint8_t byte, Time now);
  void feed(std::string_view bytes, Time now);

  // The oldest decoded key, or nothing while none is complete.
  std::optional<Key> next(Time now);
  // When the bytes held back will be decided without further input.
  std::optional<Time> deadline() const;
  // Drops the keys waiting and the bytes held back. A control string or
  // mouse report already begun is still consumed to its end, giving no key,
  // and so is the rest of a paste being read.
  void clear();

  // A paste (bracketed by the terminal) is being read; the number that the
  // keys of the paste now being read carry in Key::paste, 0 outside one.
  std::uint8_t paste() const { return paste_; }
  // Drops the keys of paste `paste` waiting, and the rest of it when it is
  // the one being read.
  void refuse_paste(std::uint8_t paste);

  // The questions whose answers await_replies() takes: the cursor style
  // (DECRQSS for DECSCUSR), then the primary device attributes, which every
  // terminal answers, after the first answer if there is one: so a terminal
  // that does not know the first question is known at once, and the run
  // never waits for an answer.
  static constexpr std::string_view kReplyQuestions = "\x1bP$q q\x1b\\\x1b[c";
  // The terminal was asked kReplyQuestions. Until the attributes come, both
  // answers are taken silently and give no key.
  void await_replies();
  bool awaiting_replies() const { return awaiting_replies_; }
  // The cursor style (the parameter of DECSCUSR) the terminal reported.
  std::optional<std::uint8_t> cursor_style() const { return cursor_style_; }

 private:
  enum class State : std::uint8_t {
    Ground, Escape, Csi, LinuxFunction, Ss3, Utf8, Trail, String, StringEscape, Mouse
  };
  // A DCS body is kept this far: enough for the cursor style report.
  static constexpr std::size_t kKeptReply = 12;

  void step(std::uint8_t byte);
  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  std::optional<std::uint8_t> c1_control(std::uint8_t byte) const;
  void c1(std::uint8_t control);
  void csi(std::uint8_t byte);
  void linux_function(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void start_typed(std::uint8_t byte, bool alt);
  void trail(std::uint8_t byte);
  void start_utf8(std::uint8_t lead);
  void start_string(std::uint8_t introducer, bool c1);
  void string(std::uint8_t byte);
  void string_escape(std::uint8_t byte);
  void end_string(bool terminated);
  bool take_status_report();
  void mouse(std::uint8_t byte);
  void finish(std::uint8_t final_byte);
  void abandon(std::uint8_t byte);
  void time_out();
  std::chrono::milliseconds time_limit() const;
  bool timed_out(Time now) const;
  bool take_paste_bracket(std::uint8_t final_byte);
  // A key from a sequence or string: none inside a paste.
  void emit(Key key);
  // A key typed as a byte or a character: inside a paste, one of its keys.
  void emit_typed(Key key);
  // Ends a string or report (or the Alt key its introducer was): the Esc
  // typed just before it (alt_), then `key` (none for an answer), unless
  // clear() came meanwhile.
  void emit_report(std::optional<Key> key);

  std::optional<TypedBytes> typed_;
  State state_ = State::Ground;
  // One more ESC came before the unit being collected: Alt with it.
  bool alt_ = false;
  Sequence sequence_;
  char32_t code_point_ = 0;
  int continuation_bytes_ = 0;
  std::uint8_t next_low_ = 0x80;
  std::uint8_t next_high_ = 0xBF;
  // The control string or mouse report being consumed.
  std::uint8_t introducer_ = 0;  // 'P', ']', '_', '^' or 'X'
  bool c1_ = false;              // begun by the one-byte C1 form
  bool body_ = false;            // a byte after the introducer came
  bool silent_ = false;          // clear() came while it was consumed
  int mouse_bytes_ = 0;          // of the three after CSI M, still to come
  std::array<std::uint8_t, kKeptReply> reply_{};
  std::size_t reply_length_ = 0;  // kKeptReply + 1: longer than kept
  bool awaiting_replies_ = false;
  std::optional<std::uint8_t> cursor_style_;
  std::uint8_t paste_ = 0;       // the paste being read, 0: none
  std::uint8_t last_paste_ = 0;  // the number given to the latest paste
  bool paste_refused_ = false;   // the rest of the paste being read is dropped
  Time last_byte_{};
  KeyQueue keys_;
};

}  // namespace mero::terminal

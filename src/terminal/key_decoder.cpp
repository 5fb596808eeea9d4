#include "terminal/key_decoder.h"

#include "terminal/cp437.h"

namespace mero::terminal {
namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kBel = 7;
constexpr std::uint8_t kStringTerminator = 0x9C;  // ST in its C1 form

bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool is_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_ss3_parameter(std::uint8_t byte) { return (byte >= '0' && byte <= '9') || byte == ';'; }

// The byte after ESC that begins a control string: DCS, SOS, OSC, PM, APC.
bool is_string_introducer(std::uint8_t byte) {
  return byte == 'P' || byte == 'X' || byte == ']' || byte == '^' || byte == '_';
}

// A byte below 0x80 outside any sequence.
Key plain_key(std::uint8_t byte) { return Key::typed(byte); }

// A character typed as UTF-8 is its code page byte.
Key typed_character(char32_t code_point) {
  const auto byte = cp437_typed(code_point);
  return byte ? Key::character(*byte) : Key::unknown();
}

// The second byte of a two-byte character may not be a control byte: one
// there (ESC, Ctrl-C) begins a key of its own.
bool may_trail(std::uint8_t byte) { return byte >= 0x20 && byte != 0x7F; }

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, Time now) {
  // A byte that comes after the timeout cannot continue what is held back.
  if (timed_out(now)) time_out();
  last_byte_ = now;
  step(byte);
}

void KeyDecoder::feed(std::string_view bytes, Time now) {
  for (char byte : bytes) feed(static_cast<std::uint8_t>(byte), now);
}

std::optional<Key> KeyDecoder::next(Time now) {
  if (keys_.empty() && timed_out(now)) time_out();
  if (keys_.empty()) return std::nullopt;
  return take_first(keys_);
}

std::optional<KeyDecoder::Time> KeyDecoder::deadline() const {
  if (state_ == State::Ground) return std::nullopt;
  return last_byte_ + time_limit();
}

std::chrono::milliseconds KeyDecoder::time_limit() const {
  const bool lone_esc = state_ == State::Escape && !awaiting_replies_ && paste_ == 0;
  return lone_esc ? kLoneEscTime : kSequenceByteTime;
}

bool KeyDecoder::timed_out(Time now) const {
  return state_ != State::Ground && now - last_byte_ >= time_limit();
}

void KeyDecoder::refuse_paste(std::uint8_t paste) {
  if (paste == 0) return;
  drop_paste(keys_, paste);
  if (paste_ == paste) paste_refused_ = true;
}

void KeyDecoder::clear() {
  wipe_keys(keys_);
  // The rest of a paste was on its way with the keys dropped.
  if (paste_ != 0) paste_refused_ = true;
  // The rest of a string or report would be typed if it were dropped here.
  if (state_ == State::String || state_ == State::StringEscape || state_ == State::Mouse) {
    silent_ = true;
    return;
  }
  state_ = State::Ground;
  alt_ = false;
}

void KeyDecoder::await_replies() {
  awaiting_replies_ = true;
  cursor_style_.reset();
}

void KeyDecoder::step(std::uint8_t byte) {
  switch (state_) {
    case State::Ground: ground(byte); return;
    case State::Escape: escape(byte); return;
    case State::Csi: csi(byte); return;
    case State::LinuxFunction: linux_function(byte); return;
    case State::Ss3: ss3(byte); return;
    case State::Utf8: utf8(byte); return;
    case State::Trail: trail(byte); return;
    case State::String: string(byte); return;
    case State::StringEscape: string_escape(byte); return;
    case State::Mouse: mouse(byte); return;
  }
}

void KeyDecoder::ground(std::uint8_t byte) {
  alt_ = false;
  if (byte == kCtrlC && paste_ != 0) {
    // The break key ends a paste as it cuts a sequence: a paste whose end
    // never comes must not keep the keyboard to itself.
    paste_ = 0;
    paste_refused_ = false;
  }
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (const auto control = c1_control(byte)) {
    c1(*control);
  } else if (byte >= 0x80) {
    start_typed(byte, false);
  } else {
    emit_typed(plain_key(byte));
  }
}

void KeyDecoder::escape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    sequence_.reset(byte == '[' ? Sequence::Kind::Csi : Sequence::Kind::Ss3);
    state_ = byte == '[' ? State::Csi : State::Ss3;
    return;
  }
  if (is_string_introducer(byte)) {
    start_string(byte, false);
    return;
  }
  if (byte == kEsc) {
    // Two ESCs may start rxvt's Alt with a sequence; a third cannot.
    if (alt_) emit(Key::character(kEsc));
    alt_ = true;
    return;
  }
  // Only the ESC just before this byte joins it; an earlier one is Esc.
  if (alt_) emit(Key::character(kEsc));
  alt_ = false;
  state_ = State::Ground;
  if (byte == kCtrlC) {
    // The break key is never swallowed into an Alt combination.
    emit(Key::character(kEsc));
    ground(byte);
  } else if (const auto control = c1_control(byte)) {
    alt_ = true;  // as ESC ESC and the 7-bit form
    c1(*control);
  } else if (byte >= 0x80) {
    start_typed(byte, true);
  } else {
    emit(alt_key(byte));
  }
}

// The C1 controls a terminal sends in 8-bit mode: CSI (0x9B), SS3 (0x8F) and
// the control strings (DCS 0x90, SOS 0x98, OSC 0x9D, PM 0x9E, APC 0x9F), each
// as the byte after ESC in its 7-bit form. No UTF-8 character begins with a
// C1 byte; in a charset that has characters there, they are those.
std::optional<std::uint8_t> KeyDecoder::c1_control(std::uint8_t byte) const {
  if (byte < 0x80 || byte >= 0xA0) return std::nullopt;
  if (typed_ && (*typed_)[byte - 0x80u].kind != TypedByte::Kind::Lacking) return std::nullopt;
  const auto control = static_cast<std::uint8_t>(byte - 0x40);
  if (control == '[' || control == 'O' || is_string_introducer(control)) return control;
  return std::nullopt;
}

void KeyDecoder::c1(std::uint8_t control) {
  if (is_string_introducer(control)) {
    start_string(control, true);
  } else {
    escape(control);
  }
}

void KeyDecoder::csi(std::uint8_t byte) {
  if (byte == '[' && !sequence_.started) {
    sequence_.reset(Sequence::Kind::LinuxFunction);
    state_ = State::LinuxFunction;
  } else if (is_parameter(byte)) {
    sequence_.add_parameter_byte(byte);
  } else if (byte == '$' && sequence_.count == 1 &&
             !sequence_.odd) {  // NOLINT(bugprone-branch-clone): before '$' is an intermediate
    finish(byte);  // rxvt ends its Shift forms with '$' ("CSI 2$")
  } else if (is_intermediate(byte)) {
    sequence_.add_intermediate_byte(byte);
  } else if (is_final(byte)) {
    finish(byte);
  } else {
    abandon(byte);
  }
}

void KeyDecoder::linux_function(std::uint8_t byte) {
  if (is_final(byte)) {
    finish(byte);
  } else {
    abandon(byte);
  }
}

void KeyDecoder::ss3(std::uint8_t byte) {
  if (is_ss3_parameter(byte)) {
    sequence_.add_parameter_byte(byte);
  } else if (is_final(byte)) {
    finish(byte);
  } else if (!sequence_.started) {
    // "ESC O" and then a byte no sequence has: that was Alt-O.
    if (alt_) emit(Key::character(kEsc));
    emit(alt_key('O'));
    state_ = State::Ground;
    ground(byte);
  } else {
    abandon(byte);
  }
}

// A byte above 127 begins a typed character, in UTF-8 or in the terminal's
// own charset. With Alt (`alt`: an ESC came just before) it has no meaning.
void KeyDecoder::start_typed(std::uint8_t byte, bool alt) {
  if (!typed_) {
    start_utf8(byte);
    alt_ = alt && state_ == State::Utf8;
    return;
  }
  const TypedByte typed = (*typed_)[byte - 0x80u];
  switch (typed.kind) {
    case TypedByte::Kind::Character:
      if (alt) {
        emit(Key::unknown());
      } else {
        emit_typed(Key::character(typed.cp437));
      }
      return;
    case TypedByte::Kind::Lacking:
      emit_typed(Key::unknown());
      return;
    case TypedByte::Kind::Lead:
      state_ = State::Trail;
      return;
  }
}

void KeyDecoder::trail(std::uint8_t byte) {
  if (!may_trail(byte)) {
    abandon(byte);
    return;
  }
  state_ = State::Ground;
  emit_typed(Key::unknown());
}

void KeyDecoder::start_utf8(std::uint8_t lead) {
  // The lead byte sets how many bytes follow and the range of the next one
  // (which rules out overlong forms, surrogates and values past U+10FFFF).
  next_low_ = 0x80;
  next_high_ = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation_bytes_ = 1;
    code_point_ = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation_bytes_ = 2;
    code_point_ = lead & 0x0F;
    if (lead == 0xE0) next_low_ = 0xA0;
    if (lead == 0xED) next_high_ = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation_bytes_ = 3;
    code_point_ = lead & 0x07;
    if (lead == 0xF0) next_low_ = 0x90;
    if (lead == 0xF4) next_high_ = 0x8F;
  } else {
    emit_typed(Key::unknown());
    return;
  }
  state_ = State::Utf8;
}

void KeyDecoder::utf8(std::uint8_t byte) {
  if (byte < next_low_ || byte > next_high_) {
    abandon(byte);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  next_low_ = 0x80;
  next_high_ = 0xBF;
  if (--continuation_bytes_ > 0) return;
  state_ = State::Ground;
  if (alt_) {
    emit(Key::unknown());
  } else {
    emit_typed(typed_character(code_point_));
  }
}

// Control strings are consumed up to their terminator (ST, or BEL for OSC),
// however long: nothing of them is kept but the start of a DCS, which may be
// the cursor style report.
void KeyDecoder::start_string(std::uint8_t introducer, bool c1) {
  state_ = State::String;
  introducer_ = introducer;
  c1_ = c1;
  body_ = false;
  silent_ = false;
  reply_length_ = 0;
}

void KeyDecoder::string(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::StringEscape;
  } else if ((byte == kBel && introducer_ == ']') || (byte == kStringTerminator && c1_)) {
    end_string(true);
  } else if (byte == kCtrlC) {
    // The break key is never swallowed, not even by a string.
    end_string(false);
    ground(byte);
  } else {
    body_ = true;
    if (introducer_ == 'P' && reply_length_ <= kKeptReply) {
      if (reply_length_ < kKeptReply) reply_[reply_length_] = byte;
      ++reply_length_;
    }
  }
}

// An ESC that is not the start of ST cuts the string short and begins a
// sequence of its own.
void KeyDecoder::string_escape(std::uint8_t byte) {
  if (byte == '\\') {
    end_string(true);
    return;
  }
  end_string(false);
  state_ = State::Escape;
  // A second ESC begins the next sequence alone: the first belonged to the
  // broken string and is no Esc key.
  if (byte != kEsc) escape(byte);
}

void KeyDecoder::end_string(bool terminated) {
  state_ = State::Ground;
  if (terminated && introducer_ == 'P' && awaiting_replies_ && take_status_report()) {
    emit_report(std::nullopt);
  } else if (!terminated && !body_ && !c1_) {
    // "ESC P" and nothing after it: the user typed Alt-P.
    emit_report(alt_key(introducer_));
  } else {
    emit_report(Key::unknown());
  }
}

// The answer to DECRQSS for the cursor style, "1$r2 q" ("0$r2 q" in older
// xterms); "0$r" alone answers a request the terminal does not know.
bool KeyDecoder::take_status_report() {
  if (reply_length_ < 3 || reply_length_ > kKeptReply) return false;
  const std::string_view body(reinterpret_cast<const char*>(reply_.data()), reply_length_);
  if ((body[0] != '0' && body[0] != '1') || body.substr(1, 2) != "$r") return false;
  const std::string_view style = body.substr(3);
  if (style.size() == 3 && style[0] >= '0' && style[0] <= '6' && style.substr(1) == " q") {
    cursor_style_ = static_cast<std::uint8_t>(style[0] - '0');
  }
  return true;
}

void KeyDecoder::mouse(std::uint8_t byte) {
  if (byte == kCtrlC) {
    // The break key is never swallowed, not even by a report.
    state_ = State::Ground;
    emit_report(Key::unknown());
    ground(byte);
    return;
  }
  if (--mouse_bytes_ > 0) return;
  state_ = State::Ground;
  emit_report(Key::unknown());
}

void KeyDecoder::finish(std::uint8_t final_byte) {
  state_ = State::Ground;
  if (take_paste_bracket(final_byte)) return;
  if (begins_mouse_report(sequence_, final_byte) && paste_ == 0) {
    // Its three bytes are raw values (button, column, row), anything at all.
    state_ = State::Mouse;
    mouse_bytes_ = 3;
    silent_ = false;
  } else if (awaiting_replies_ && is_device_attributes(sequence_, final_byte)) {
    // The answer to the last question asked: the answers are all in.
    awaiting_replies_ = false;
    emit_report(std::nullopt);
  } else {
    emit(sequence_key(sequence_, final_byte, alt_));
  }
}

// The marks a terminal puts around a paste in bracketed paste mode:
// "CSI 200 ~" before it, "CSI 201 ~" after it. Each paste gets its number.
bool KeyDecoder::take_paste_bracket(std::uint8_t final_byte) {
  if (sequence_.kind != Sequence::Kind::Csi || sequence_.odd || sequence_.count != 1 ||
      final_byte != '~') {
    return false;
  }
  const int mark = sequence_.parameters[0];
  if (mark != 200 && mark != 201) return false;
  // An ESC just before the mark was the Esc key outside a paste, nothing in one.
  emit_report(std::nullopt);
  if (mark == 200 && paste_ == 0) {
    last_paste_ = static_cast<std::uint8_t>(last_paste_ == 255 ? 1 : last_paste_ + 1);
    paste_ = last_paste_;
    paste_refused_ = false;
  } else if (mark == 201) {
    paste_ = 0;
    paste_refused_ = false;
  }
  return true;
}

// A byte that cannot continue the sequence: the sequence so far means
// nothing, and the byte starts afresh. A broken character is a typed key.
void KeyDecoder::abandon(std::uint8_t byte) {
  const bool character = state_ == State::Utf8 || state_ == State::Trail;
  state_ = State::Ground;
  if (character && !alt_) {
    emit_typed(Key::unknown());
  } else {
    emit(Key::unknown());
  }
  ground(byte);
}

void KeyDecoder::time_out() {
  const State state = state_;
  state_ = State::Ground;
  if (state == State::Escape) {
    emit(Key::character(kEsc));
    if (alt_) emit(Key::character(kEsc));
  } else if (state == State::Ss3 && !sequence_.started) {
    if (alt_) emit(Key::character(kEsc));
    emit(alt_key('O'));
  } else if (state == State::String) {
    end_string(false);
  } else if (state == State::StringEscape) {
    // The ESC that ended the string cut short was the Esc key.
    const bool silent = silent_;
    end_string(false);
    if (!silent) emit(Key::character(kEsc));
  } else if (state == State::Mouse) {
    emit_report(Key::unknown());
  } else if ((state == State::Utf8 || state == State::Trail) && !alt_) {
    emit_typed(Key::unknown());
  } else {
    emit(Key::unknown());
  }
  alt_ = false;
}

// Inside a paste an ESC is no key: no pasted text may act as Esc or as a key
// sequence, so what it began gives nothing.
void KeyDecoder::emit(Key key) {
  if (paste_ == 0) keys_.push_back(key);
}

void KeyDecoder::emit_typed(Key key) {
  if (paste_ != 0) {
    if (paste_refused_) return;
    key.paste = paste_;
  }
  keys_.push_back(key);
}

// No terminal sends Alt with a string or a report: an ESC just before one
// was the Esc key.
void KeyDecoder::emit_report(std::optional<Key> key) {
  if (!silent_) {
    if (alt_) emit(Key::character(kEsc));
    if (key) emit(*key);
  }
  alt_ = false;
  silent_ = false;
}

}  // namespace mero::terminal

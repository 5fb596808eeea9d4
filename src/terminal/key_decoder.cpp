#include "terminal/key_decoder.h"

#include "terminal/cp437.h"

namespace mero::terminal {
namespace {

constexpr std::uint8_t kEsc = 27;

bool is_final(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool is_parameter(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_ss3_parameter(std::uint8_t byte) { return (byte >= '0' && byte <= '9') || byte == ';'; }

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
  if (state_ != State::Ground && now - last_byte_ >= kTimeout) time_out();
  last_byte_ = now;
  step(byte);
}

void KeyDecoder::feed(std::string_view bytes, Time now) {
  for (char byte : bytes) feed(static_cast<std::uint8_t>(byte), now);
}

std::optional<Key> KeyDecoder::next(Time now) {
  if (keys_.empty() && state_ != State::Ground && now - last_byte_ >= kTimeout) time_out();
  if (keys_.empty()) return std::nullopt;
  return take_first(keys_);
}

std::optional<KeyDecoder::Time> KeyDecoder::deadline() const {
  if (state_ == State::Ground) return std::nullopt;
  return last_byte_ + kTimeout;
}

void KeyDecoder::clear() {
  wipe_keys(keys_);
  state_ = State::Ground;
  alt_ = false;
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
  }
}

void KeyDecoder::ground(std::uint8_t byte) {
  alt_ = false;
  if (byte == kEsc) {
    state_ = State::Escape;
  } else if (byte >= 0x80) {
    start_typed(byte, false);
  } else {
    emit(plain_key(byte));
  }
}

void KeyDecoder::escape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    sequence_.reset(byte == '[' ? Sequence::Kind::Csi : Sequence::Kind::Ss3);
    state_ = byte == '[' ? State::Csi : State::Ss3;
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
  } else if (byte >= 0x80) {
    start_typed(byte, true);
  } else {
    emit(alt_key(byte));
  }
}

void KeyDecoder::csi(std::uint8_t byte) {
  if (byte == '[' && !sequence_.started) {
    sequence_.reset(Sequence::Kind::LinuxFunction);
    state_ = State::LinuxFunction;
  } else if (is_parameter(byte)) {
    sequence_.add_parameter_byte(byte);
  } else if (byte == '$' && sequence_.count == 1 && !sequence_.odd) {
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
      emit(alt ? Key::unknown() : Key::character(typed.cp437));
      return;
    case TypedByte::Kind::Lacking:
      emit(Key::unknown());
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
  emit(Key::unknown());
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
    emit(Key::unknown());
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
  emit(alt_ ? Key::unknown() : typed_character(code_point_));
}

void KeyDecoder::finish(std::uint8_t final_byte) {
  state_ = State::Ground;
  emit(sequence_key(sequence_, final_byte, alt_));
}

// A byte that cannot continue the sequence: the sequence so far means
// nothing, and the byte starts afresh.
void KeyDecoder::abandon(std::uint8_t byte) {
  state_ = State::Ground;
  emit(Key::unknown());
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
  } else {
    emit(Key::unknown());
  }
  alt_ = false;
}

void KeyDecoder::emit(Key key) { keys_.push_back(key); }

}  // namespace mero::terminal

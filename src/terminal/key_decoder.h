#pragma once
// KeyDecoder: turns the bytes a terminal sends for key presses into Keys. Pure:
// the caller feeds bytes with the time they arrived and asks for keys with the
// time now, so a lone ESC is told from the start of a sequence by a timeout.

#include <chrono>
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

  // How long an unfinished sequence waits for its next byte. After that a
  // lone ESC is the Esc key and any other unfinished sequence a key without
  // a meaning.
  static constexpr std::chrono::milliseconds kTimeout{25};

  // `typed`: what typed bytes above 127 stand for in the terminal's charset;
  // nothing when they are UTF-8.
  explicit KeyDecoder(std::optional<TypedBytes> typed = std::nullopt) : typed_(typed) {}

  void feed(std::uint8_t byte, Time now);
  void feed(std::string_view bytes, Time now);

  // The oldest decoded key, or nothing while none is complete.
  std::optional<Key> next(Time now);
  // When the bytes held back will be decided without further input.
  std::optional<Time> deadline() const;
  // Drops the keys waiting and the bytes held back.
  void clear();

 private:
  enum class State : std::uint8_t { Ground, Escape, Csi, LinuxFunction, Ss3, Utf8, Trail };

  void step(std::uint8_t byte);
  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void csi(std::uint8_t byte);
  void linux_function(std::uint8_t byte);
  void ss3(std::uint8_t byte);
  void utf8(std::uint8_t byte);
  void start_typed(std::uint8_t byte, bool alt);
  void trail(std::uint8_t byte);
  void start_utf8(std::uint8_t lead);
  void finish(std::uint8_t final_byte);
  void abandon(std::uint8_t byte);
  void time_out();
  void emit(Key key);

  std::optional<TypedBytes> typed_;
  State state_ = State::Ground;
  // One more ESC came before the unit being collected: Alt with it.
  bool alt_ = false;
  Sequence sequence_;
  char32_t code_point_ = 0;
  int continuation_bytes_ = 0;
  std::uint8_t next_low_ = 0x80;
  std::uint8_t next_high_ = 0xBF;
  Time last_byte_{};
  KeyQueue keys_;
};

}  // namespace mero::terminal

#pragma once
// What a terminal's finished key sequence means: the PC scan code of a named
// key with its modifiers, for the CSI, SS3 and Linux console forms and Alt.

#include <array>
#include <cstdint>

#include "dialogue/key.h"

namespace mero::terminal {

// A control sequence as the decoder collected it, up to its final byte.
struct Sequence {
  enum class Kind : std::uint8_t { Csi, Ss3, LinuxFunction };
  static constexpr int kMaxParameters = 8;

  Kind kind = Kind::Csi;
  // Numeric parameters; an omitted one is 0. `count` is how many were given
  // (0 when the sequence had no parameter bytes at all).
  std::array<int, kMaxParameters> parameters{};
  int count = 0;
  // Private markers, sub-parameters, intermediates or too many parameters:
  // no key of ours looks like that, so the sequence means nothing.
  bool odd = false;
  bool started = false;  // any byte after the introducer
  // A private marker ('<' '=' '>' '?') as the first parameter byte: terminals
  // put one in their reports.
  std::uint8_t marker = 0;
  bool intermediate = false;  // a byte 0x20-0x2F came

  void reset(Kind new_kind);
  // A byte 0x30-0x3F (digits, ';' and the markers).
  void add_parameter_byte(std::uint8_t byte);
  // A byte 0x20-0x2F.
  void add_intermediate_byte(std::uint8_t byte);
};

// The key for a sequence ended by `final_byte`. `alt` is an ESC sent before
// the whole sequence (rxvt's Alt). Key::unknown() when it names no key.
Key sequence_key(const Sequence& sequence, std::uint8_t final_byte, bool alt);

// The terminal's answer to a primary device attributes request
// ("CSI ? 62 ; 22 c").
bool is_device_attributes(const Sequence& sequence, std::uint8_t final_byte);

// "CSI M" with nothing between: an X10 mouse report, three bytes follow.
bool begins_mouse_report(const Sequence& sequence, std::uint8_t final_byte);

// ESC followed by a byte below 0x80: Alt with that key. Letters, digits, '-'
// and '=' give the PC Alt scan codes; everything else gives Key::unknown().
Key alt_key(std::uint8_t byte);

}  // namespace mero::terminal

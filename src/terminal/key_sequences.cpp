#include "terminal/key_sequences.h"

#include <algorithm>
#include <optional>

namespace mero::terminal {
namespace {

// The keys that terminals send as sequences.
enum class Named : std::uint8_t {
  Up, Down, Right, Left, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// Modifier bits as xterm counts them: its parameter is 1 + these bits.
enum Modifier : unsigned { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

// A named key's PC scan codes, plain and with one modifier. A PC gives Shift
// with a cursor key the plain code. 0: that combination has no code.
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// F1 to F10 (n = 0 to 9): the n-th code of each run of ten.
constexpr ScanCodes function_key(int n) {
  const auto nth = [n](std::uint8_t first) { return static_cast<std::uint8_t>(first + n); };
  return {nth(scan::kF1), nth(scan::kShiftF1), nth(scan::kCtrlF1), nth(scan::kAltF1)};
}

// In the order of Named.
constexpr std::array<ScanCodes, 22> kScanCodes = {{
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
    {scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown},
    {scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
    {scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
    function_key(0), function_key(1), function_key(2), function_key(3), function_key(4),
    function_key(5), function_key(6), function_key(7), function_key(8), function_key(9),
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
}};
static_assert(kScanCodes.size() == static_cast<std::size_t>(Named::F12) + 1);

// With several modifiers held, Alt (or Meta) counts before Ctrl, and Ctrl
// before Shift: Ctrl-Shift-Left moves by words like Ctrl-Left.
Key named_key(Named named, unsigned modifiers) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(named)];
  std::uint8_t code = codes.plain;
  if (modifiers & (kAlt | kMeta)) {
    code = codes.alt;
  } else if (modifiers & kCtrl) {
    code = codes.ctrl;
  } else if (modifiers & kShift) {
    code = codes.shift;
  }
  return code == 0 ? Key::unknown() : Key::scan(code);
}

// xterm's modifier parameter: omitted or 1 is none, 2..16 carry the bits.
std::optional<unsigned> modifiers_from(int parameter) {
  if (parameter <= 1) return 0u;
  if (parameter > 16) return std::nullopt;
  return static_cast<unsigned>(parameter - 1);
}

// Finals shared by CSI and SS3: cursor keys, Home, End and F1-F4.
std::optional<Named> letter_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return Named::Up;
    case 'B': return Named::Down;
    case 'C': return Named::Right;
    case 'D': return Named::Left;
    case 'H': return Named::Home;
    case 'F': return Named::End;
    case 'P': return Named::F1;
    case 'Q': return Named::F2;
    case 'R': return Named::F3;
    case 'S': return Named::F4;
    default: return std::nullopt;
  }
}

// rxvt's lower-case cursor finals: Shift after CSI, Ctrl after SS3.
std::optional<Named> rxvt_cursor_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'a': return Named::Up;
    case 'b': return Named::Down;
    case 'c': return Named::Right;
    case 'd': return Named::Left;
    default: return std::nullopt;
  }
}

// The number before `~` (and rxvt's `$ ^ @`). The codes above F12 are what
// rxvt and the Linux console send for Shift-F3 to Shift-F10 (F13-F20); their
// Shift-F1 and Shift-F2 come as F11 and F12 and cannot be told apart.
struct TildeCode {
  int number;
  Named named;
  unsigned modifiers;
};

constexpr std::array<TildeCode, 28> kTildeCodes = {{
    {1, Named::Home, 0},     {2, Named::Insert, 0},   {3, Named::Delete, 0},
    {4, Named::End, 0},      {5, Named::PageUp, 0},   {6, Named::PageDown, 0},
    {7, Named::Home, 0},     {8, Named::End, 0},      {11, Named::F1, 0},
    {12, Named::F2, 0},      {13, Named::F3, 0},      {14, Named::F4, 0},
    {15, Named::F5, 0},      {17, Named::F6, 0},      {18, Named::F7, 0},
    {19, Named::F8, 0},      {20, Named::F9, 0},      {21, Named::F10, 0},
    {23, Named::F11, 0},     {24, Named::F12, 0},     {25, Named::F3, kShift},
    {26, Named::F4, kShift}, {28, Named::F5, kShift}, {29, Named::F6, kShift},
    {31, Named::F7, kShift}, {32, Named::F8, kShift}, {33, Named::F9, kShift},
    {34, Named::F10, kShift},
}};

const TildeCode* tilde_code(int number) {
  if (number <= 0) return nullptr;
  auto it = std::find_if(kTildeCodes.begin(), kTildeCodes.end(),
                         [number](const TildeCode& code) { return code.number == number; });
  return it == kTildeCodes.end() ? nullptr : &*it;
}

// The modifiers that rxvt puts in the final byte instead of a parameter.
std::optional<unsigned> rxvt_final_modifiers(std::uint8_t final_byte) {
  switch (final_byte) {
    case '~': return 0u;
    case '$': return unsigned{kShift};
    case '^': return unsigned{kCtrl};
    case '@': return unsigned{kCtrl | kShift};
    default: return std::nullopt;
  }
}

unsigned alt_bit(bool alt) { return alt ? unsigned{kAlt} : 0u; }

Key tilde_key(const Sequence& sequence, unsigned final_modifiers, bool alt) {
  const TildeCode* code = tilde_code(sequence.parameters[0]);
  if (code == nullptr || sequence.count > 2) return Key::unknown();
  // rxvt's modified forms carry no modifier parameter.
  if (sequence.count == 2 && final_modifiers != 0) return Key::unknown();
  const auto modifiers = modifiers_from(sequence.count == 2 ? sequence.parameters[1] : 1);
  if (!modifiers) return Key::unknown();
  return named_key(code->named, *modifiers | final_modifiers | code->modifiers | alt_bit(alt));
}

// CSI and SS3 letter finals carry the modifier as the last parameter
// ("CSI 1;5D"; older xterm and SS3 forms give it alone, "CSI 5D").
Key letter_sequence_key(const Sequence& sequence, Named named, bool alt) {
  if (sequence.count > 2) return Key::unknown();
  const int parameter = sequence.count == 0 ? 1 : sequence.parameters[sequence.count - 1];
  const auto modifiers = modifiers_from(parameter);
  if (!modifiers) return Key::unknown();
  return named_key(named, *modifiers | alt_bit(alt));
}

// The keypad in application mode (keypad transmit mode), sent as SS3 and a
// letter. Terminals send its digit keys so with NumLock off (with NumLock on
// they send plain digits): each is the editing key printed on it, and 5,
// which has none printed, is a key without a meaning.
struct KeypadEditingKey {
  std::uint8_t final_byte;
  Named named;
};

constexpr std::array<KeypadEditingKey, 10> kKeypadEditingKeys = {{
    {'p', Named::Insert},   // 0
    {'q', Named::End},      // 1
    {'r', Named::Down},     // 2
    {'s', Named::PageDown}, // 3
    {'t', Named::Left},     // 4
    {'v', Named::Right},    // 6
    {'w', Named::Home},     // 7
    {'x', Named::Up},       // 8
    {'y', Named::PageUp},   // 9
    {'n', Named::Delete},   // .
}};

std::optional<Named> keypad_editing_key(std::uint8_t final_byte) {
  auto it = std::find_if(kKeypadEditingKeys.begin(), kKeypadEditingKeys.end(),
                         [final_byte](const KeypadEditingKey& key) { return key.final_byte == final_byte; });
  if (it == kKeypadEditingKeys.end()) return std::nullopt;
  return it->named;
}

// The keypad's other keys type what is printed on them.
std::optional<std::uint8_t> keypad_character(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'M': return 13;  // Enter
    case 'I': return 9;
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'o': return '/';
    default: return std::nullopt;
  }
}

// st, in its normal keypad mode, sends some editing keys as the VT102
// functions they stand for (its Delete is DCH, its Ctrl-End ED); in keypad
// transmit mode it sends the usual forms. Its DCH takes the place of a
// modified F1 only without a parameter.
struct EditingFunction {
  std::uint8_t final_byte;
  int parameter;  // -1: none given
  Named named;
  unsigned modifiers;
};

constexpr std::array<EditingFunction, 8> kEditingFunctions = {{
    {'h', 4, Named::Insert, 0},        // insert mode on
    {'l', 4, Named::Insert, kShift},   // insert mode off
    {'P', -1, Named::Delete, 0},       // delete a character
    {'K', 2, Named::Delete, kShift},   // erase the line
    {'L', -1, Named::Insert, kCtrl},   // insert a line
    {'J', -1, Named::End, kCtrl},      // erase below
    {'K', -1, Named::End, kShift},     // erase to the end of the line
    {'J', 2, Named::Home, kShift},     // erase the screen
}};

const EditingFunction* editing_function(const Sequence& sequence, std::uint8_t final_byte) {
  if (sequence.count > 1) return nullptr;
  const int parameter = sequence.count == 0 ? -1 : sequence.parameters[0];
  auto it = std::find_if(kEditingFunctions.begin(), kEditingFunctions.end(),
                         [&](const EditingFunction& function) {
                           return function.final_byte == final_byte &&
                                  function.parameter == parameter;
                         });
  return it == kEditingFunctions.end() ? nullptr : &*it;
}

Key csi_key(const Sequence& sequence, std::uint8_t final_byte, bool alt) {
  if (const EditingFunction* function = editing_function(sequence, final_byte)) {
    return named_key(function->named, function->modifiers | alt_bit(alt));
  }
  if (const auto final_modifiers = rxvt_final_modifiers(final_byte)) {
    return tilde_key(sequence, *final_modifiers, alt);
  }
  if (const auto named = letter_key(final_byte)) return letter_sequence_key(sequence, *named, alt);
  if (sequence.count != 0) return Key::unknown();
  if (final_byte == 'Z') return alt ? Key::unknown() : Key::scan(scan::kShiftTab);
  if (const auto named = rxvt_cursor_key(final_byte)) return named_key(*named, kShift | alt_bit(alt));
  return Key::unknown();
}

Key ss3_key(const Sequence& sequence, std::uint8_t final_byte, bool alt) {
  if (const auto named = letter_key(final_byte)) return letter_sequence_key(sequence, *named, alt);
  if (sequence.count != 0) return Key::unknown();
  if (const auto named = rxvt_cursor_key(final_byte)) return named_key(*named, kCtrl | alt_bit(alt));
  if (const auto named = keypad_editing_key(final_byte)) return named_key(*named, alt_bit(alt));
  if (const auto character = keypad_character(final_byte)) {
    return alt ? Key::unknown() : Key::character(*character);
  }
  return Key::unknown();
}

// The Linux console's F1-F5: CSI [ A to CSI [ E.
Key linux_function_key(std::uint8_t final_byte, bool alt) {
  if (final_byte < 'A' || final_byte > 'E') return Key::unknown();
  return named_key(static_cast<Named>(static_cast<int>(Named::F1) + (final_byte - 'A')), alt_bit(alt));
}

}  // namespace

void Sequence::reset(Kind new_kind) { *this = Sequence{new_kind}; }

void Sequence::add_parameter_byte(std::uint8_t byte) {
  const bool first = !started;
  started = true;
  if (count == 0) count = 1;
  if (byte >= '0' && byte <= '9') {
    int& parameter = parameters[static_cast<std::size_t>(count - 1)];
    parameter = std::min(parameter * 10 + (byte - '0'), 99999);
  } else if (byte == ';') {
    if (count == kMaxParameters) {
      odd = true;
    } else {
      ++count;
    }
  } else {
    // ':' sub-parameters, '<' '=' '>' '?' private markers
    if (first && byte != ':') marker = byte;
    odd = true;
  }
}

void Sequence::add_intermediate_byte(std::uint8_t) {
  started = true;
  intermediate = true;
  odd = true;
}

bool is_device_attributes(const Sequence& sequence, std::uint8_t final_byte) {
  return sequence.kind == Sequence::Kind::Csi && sequence.marker == '?' &&
         !sequence.intermediate && final_byte == 'c';
}

bool begins_mouse_report(const Sequence& sequence, std::uint8_t final_byte) {
  return sequence.kind == Sequence::Kind::Csi && !sequence.started && final_byte == 'M';
}

Key sequence_key(const Sequence& sequence, std::uint8_t final_byte, bool alt) {
  if (sequence.odd) return Key::unknown();
  switch (sequence.kind) {
    case Sequence::Kind::Csi: return csi_key(sequence, final_byte, alt);
    case Sequence::Kind::Ss3: return ss3_key(sequence, final_byte, alt);
    case Sequence::Kind::LinuxFunction: return linux_function_key(final_byte, alt);
  }
  return Key::unknown();
}

Key alt_key(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return Key::scan(scan::kAltLetters[byte - 'a']);
  if (byte >= 'A' && byte <= 'Z') return Key::scan(scan::kAltLetters[byte - 'A']);
  if (byte >= '1' && byte <= '9') return Key::scan(static_cast<std::uint8_t>(scan::kAlt1 + byte - '1'));
  if (byte == '0') return Key::scan(scan::kAlt0);
  if (byte == '-') return Key::scan(scan::kAltMinus);
  if (byte == '=') return Key::scan(scan::kAltEquals);
  return Key::unknown();
}

}  // namespace mero::terminal

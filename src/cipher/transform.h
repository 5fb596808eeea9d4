#pragma once
// The cipher: encode_text and decode_text, pure functions of the text, the
// passphrase and the passkey. Every input is accepted.

#include "text/text.h"

namespace mero {

Text encode_text(const Text& text, const Text& passphrase, const Text& passkey);
Text decode_text(const Text& text, const Text& passphrase, const Text& passkey);

// The same position by position, as the cipher's rules are written, for any
// passkey: what the two above do for a passkey with a digit other than 0 and
// 1, and what the prepared transform they use for the rest is checked against.
Text encode_stepwise(const Text& text, const Text& passphrase, const Text& passkey);
Text decode_stepwise(const Text& text, const Text& passphrase, const Text& passkey);

}  // namespace mero

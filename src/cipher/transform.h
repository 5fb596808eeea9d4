#pragma once
// The cipher: encode_text and decode_text, pure functions of the text, the
// passphrase and the passkey. Every input is accepted.

#include "text/text.h"

namespace mero {

Text encode_text(const Text& text, const Text& passphrase, const Text& passkey);
Text decode_text(const Text& text, const Text& passphrase, const Text& passkey);

}  // namespace mero

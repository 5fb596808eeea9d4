#pragma once
// The two passkey rules of the dialogue: the number of digits announced in
// the encode path, and the check that a passkey holds only 0s and 1s.

#include "text/text.h"

namespace mero {

// The announced passkey length for a passphrase: -1 to 7.
int passkey_length_for(const Text& passphrase);

// 1 when the passkey holds a character other than "0" and "1", else 0.
int passkey_has_bad_digit(const Text& passkey);

}  // namespace mero

#pragma once
// The dialogue's rules for the passkey: the number of digits announced in the
// encode path, and the check on the digits typed.

#include "text/text.h"

namespace mero {

// The announced passkey length for a passphrase: -1 to 7.
int passkey_length_for(const Text& passphrase);

// Whether the passkey holds a character other than "0" and "1".
bool passkey_has_bad_digit(const Text& passkey);

}  // namespace mero

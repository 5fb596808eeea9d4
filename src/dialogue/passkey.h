#pragma once
// The dialogue's rules for the secrets: the number of passkey digits announced
// in the encode path, and the checks on a passkey and on a passphrase.

#include "text/text.h"

namespace mero {

// The announced passkey length for a passphrase: -1 to 7.
int passkey_length_for(const Text& passphrase);

// 1 when the passkey holds a character other than "0" and "1", else 0.
int passkey_has_bad_digit(const Text& passkey);

// Whether some character of the passphrase, upper or lower case, gives an
// offset. Under a passphrase without one the encoded text is the text itself.
bool passphrase_gives_offsets(const Text& passphrase);

}  // namespace mero

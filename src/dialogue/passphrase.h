#pragma once
// The dialogue's rule for the encode passphrase: it must give the text
// offsets, or the encoded text would be the text itself.

#include "text/text.h"

namespace mero {

// Whether some character of the passphrase, upper or lower case, gives an
// offset.
bool passphrase_gives_offsets(const Text& passphrase);

}  // namespace mero

#include "dialogue/passkey.h"

namespace mero {

int passkey_length_for(const Text& passphrase) {
  const int n = static_cast<int>(passphrase.size());
  if (n < 7) return n - 1;
  // Halving with the fraction kept and halving whole numbers rounded down
  // agree: a number rounded down is 7 or more exactly when the number is.
  int r = n;
  while (r >= 7) r /= 2;
  return r + 1;
}

bool passkey_has_bad_digit(const Text& passkey) {
  for (std::size_t position = 1; position <= passkey.size(); ++position) {
    const std::string_view symbol = symbol_at(passkey, position);
    if (symbol != "0" && symbol != "1") return true;
  }
  return false;
}

}  // namespace mero

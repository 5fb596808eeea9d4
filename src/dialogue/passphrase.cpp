/*
 * Looks up the passphrase byte by byte, lowercased, until one has a code; an empty passphrase
 * gives false.
 */
#include "dialogue/passphrase.h"

#include "cipher/code_table.h"
#include "text/ascii.h"

namespace mero {

bool passphrase_gives_offsets(const Text& passphrase) {
  for (std::size_t i = 0; i < passphrase.size(); ++i) {
    const char c = ascii::lower(static_cast<char>(passphrase[i]));
    if (passphrase_code(std::string_view(&c, 1))) return true;
  }
  return false;
}

}  // namespace mero

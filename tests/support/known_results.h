#pragma once
// Results the end-to-end tests expect, as literal bytes rather than worked
// out by the program's own cipher, so that a change of the code table fails
// them too.

#include <string>
#include <string_view>

namespace mero {

// `line` encoded with the passphrase "a" and the passkey "1", as the editing
// tests type them: every position has the offset of "a", so each symbol has
// one fixed image; every other byte passes through.
std::string encoded_with_a_and_1(std::string_view line);

}  // namespace mero

/*
 * Builds the passkey question from the passphrase's own digit count and decides whether an answer
 * is acceptable; an empty result means accepted, otherwise it holds the text to show.
 */
#include "dialogue/secret_questions.h"

#include "dialogue/console.h"
#include "dialogue/passkey.h"
#include "dialogue/passphrase.h"

namespace mero::secrets {

std::string encode_passkey_question(const Text& passphrase) {
  std::string question(kAssignA);
  question += format_number(passkey_length_for(passphrase)).view();
  question += kDigitPasskey;
  return question;
}

std::optional<std::string_view> encode_passphrase_refusal(const Text& passphrase) {
  if (passphrase_gives_offsets(passphrase)) return std::nullopt;
  return kWeakPassphrase;
}

std::optional<std::string_view> passkey_refusal(const Text& passkey) {
  // Emptiness needs its own test, since an empty passkey has no bad digit to find.
  if (!passkey.empty() && !passkey_has_bad_digit(passkey)) return std::nullopt;
  return kBadPasskey;
}

}  // namespace mero::secrets

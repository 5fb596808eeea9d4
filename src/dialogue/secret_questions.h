#pragma once
// The questions that ask for the passphrase and the passkey, and the
// refusals that send them back, as the dialogue and the filter's prompt
// both ask them.

#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace mero::secrets {

inline constexpr std::string_view kEncodePassphraseQuestion =
    "Assign a passphrase to your text (letters, spaces, .!?)";
// The encode path's passkey question is "Assign a", the announced number
// with its own blank or sign (format_number), and the rest.
inline constexpr std::string_view kAssignA = "Assign a";
inline constexpr std::string_view kDigitPasskey = " digit passkey consisting of 1s and 0s.";
inline constexpr std::string_view kDecodePassphraseQuestion = "Enter the passphrase.";
inline constexpr std::string_view kDecodePasskeyQuestion = "Enter the passkey.";

inline constexpr std::string_view kWeakPassphrase =
    "Your passphrase must contain a letter, a space or one of .!?";
inline constexpr std::string_view kBadPasskey =
    "Your passkey must consist only of 1s and 0s. For example: 1101";

// The encode path's passkey question for `passphrase`, whole.
std::string encode_passkey_question(const Text& passphrase);

// Why a passphrase for encoding is refused: under one in which no character
// gives an offset the "encoded" text is the text itself. Decoding takes every
// passphrase.
std::optional<std::string_view> encode_passphrase_refusal(const Text& passphrase);

// Why a passkey is refused, in both paths: a character other than 0 and 1,
// or none at all (the empty passkey turns a text into nothing or into copies
// of one symbol).
std::optional<std::string_view> passkey_refusal(const Text& passkey);

}  // namespace mero::secrets

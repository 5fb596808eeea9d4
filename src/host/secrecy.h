#pragma once
// keep_secrets_private: keeps the passphrase and passkey typed into this
// process from leaving it: no core file, no reading by other processes of the
// same user, and the memory of wiped strings locked against swapping.

namespace mero::host {

// For the whole run; called first thing. A lock the memory limit refuses is
// no error: the strings are still wiped.
void keep_secrets_private() noexcept;

}  // namespace mero::host

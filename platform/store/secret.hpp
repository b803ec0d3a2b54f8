// Per-user protection of secrets (stored passwords, tokens): AES-256-GCM under a key of
// the current user, kept in <user data folder>/secret.key (mode 0600, made on first use).
// Only the same user on the same machine can unprotect; any change to a blob fails.
#pragma once

#include <optional>
#include <string>

#include "platform/os/bytes.hpp"
#include "platform/store/error.hpp"

namespace yeb::store {

std::string secret_key_file();

// Throws StoreError when the key file cannot be made or read, or is open to others.
os::Bytes protect(os::ByteView secret);
// nullopt for a blob that was changed, cut, or made under another key.
std::optional<os::Bytes> unprotect(os::ByteView blob);

}  // namespace yeb::store

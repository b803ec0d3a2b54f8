// SHA-256 and AES-256-GCM (OpenSSL). A sealed blob is nonce(12) | ciphertext | tag(16);
// the nonce is fresh random for every seal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os/bytes.hpp"

namespace yeb::os {

using Sha256Digest = std::array<std::uint8_t, 32>;
Sha256Digest sha256(ByteView data);
inline Sha256Digest sha256(std::string_view data) { return sha256(as_bytes(data)); }

inline constexpr std::size_t kAesKeySize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

// Throws OsError when the key is not 32 bytes or the cipher fails.
Bytes aes256gcm_seal(ByteView key, ByteView plaintext, ByteView aad = {});
// nullopt when the blob is too short, was changed, or the key or aad differ.
std::optional<Bytes> aes256gcm_open(ByteView key, ByteView blob, ByteView aad = {});

}  // namespace yeb::os

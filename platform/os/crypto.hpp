// SHA-256 and AES-256-GCM (OpenSSL). A sealed blob is nonce(12) | ciphertext | tag(16);
// the nonce is fresh random for every seal. And the one way to wipe a secret.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// Overwrites memory that held a secret (a password, a key, a connection text with a
// password in it). A plain loop or memset before the memory is freed is a dead store the
// compiler may drop; this one it may not (OPENSSL_cleanse).
// PBKDF2 with HMAC-SHA-256 of `rounds` rounds into `key`; false when it cannot be made.
bool pbkdf2_sha256(std::string_view phrase, ByteView salt, int rounds, std::span<std::uint8_t> key);
// True when `der` is a PKCS#12 container whose integrity check opens with `password`.
bool pkcs12_opens(ByteView der, std::string_view password);

void cleanse(void* data, std::size_t size);
// The elements of a contiguous container (std::string, std::vector, std::array).
template <class C>
void cleanse(C& c) {
    if (!c.empty()) cleanse(c.data(), c.size() * sizeof(*c.data()));
}
// Overwrites a text's characters, then empties it.
void wipe(std::string& s);

}  // namespace yeb::os

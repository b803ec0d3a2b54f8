/*
 * Seals and opens data with AES-256-GCM, derives keys, checks PKCS#12 passwords, hashes with
 * SHA-256 and wipes memory. Calls into OpenSSL go through ssl(), which loads the library on first
 * use and hands out one shared table of function pointers. Hashing and wiping do not touch that
 * table, so they work without the library being loaded. Sealing writes one buffer holding nonce,
 * ciphertext and tag, and opening takes the same layout apart.
 */
#include "platform/os/crypto.hpp"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/pkcs12.h>

#include <cstring>
#include <memory>

#include "platform/os/error.hpp"

namespace yeb::os {
namespace {

// Two levels are needed so that the argument is expanded before # quotes it. With one, the file
// name would end in the macro's name and not in its value.
#define YEB_CRYPTO_STR2(x) #x
#define YEB_CRYPTO_STR(x) YEB_CRYPTO_STR2(x)

// The crypto library is loaded on the first use of what needs it, not by every process
// that loads the platform library: its thousands of relocations cost a start more than
// the rest of the platform's.
struct CryptoLibrary {
// This one list produces both the pointer members and the code that binds them, so a new function
// is added only here. It must be declared in an included OpenSSL header, because decltype takes
// the pointer's type from there without linking to the function.
#define YEB_CRYPTO_FUNCTIONS(X)                                                                              \
    X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_ctrl) X(EVP_EncryptInit_ex)                \
    X(EVP_EncryptUpdate) X(EVP_EncryptFinal_ex) X(EVP_DecryptInit_ex) X(EVP_DecryptUpdate)                   \
    X(EVP_DecryptFinal_ex) X(EVP_aes_256_gcm) X(EVP_sha256) X(PKCS5_PBKDF2_HMAC) X(d2i_PKCS12)              \
    X(PKCS12_verify_mac) X(PKCS12_free)
#define YEB_CRYPTO_MEMBER(f) decltype(&::f) f = nullptr;
    YEB_CRYPTO_FUNCTIONS(YEB_CRYPTO_MEMBER)
#undef YEB_CRYPTO_MEMBER
};

CryptoLibrary load_crypto() {
    const char* file = "libcrypto.so." YEB_CRYPTO_STR(OPENSSL_SHLIB_VERSION);
    void* h = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);  // kept for the process
    if (h == nullptr) throw OsError(std::string("cannot load the crypto library ") + file);
    CryptoLibrary c;
// A library lacking any listed function is refused, so a table that load_crypto returns has no
// null member and callers need not test for one.
#define YEB_CRYPTO_BIND(f)                                                          \
    c.f = reinterpret_cast<decltype(c.f)>(::dlsym(h, #f));                          \
    if (c.f == nullptr) throw OsError(std::string(file) + " has no " #f);
    YEB_CRYPTO_FUNCTIONS(YEB_CRYPTO_BIND)
#undef YEB_CRYPTO_BIND
    return c;
}

const CryptoLibrary& ssl() {
    // Initialisation of a local static is thread-safe and happens once. If loading throws, the
    // static stays unset and the next call tries again.
    static const CryptoLibrary c = load_crypto();
    return c;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { ssl().EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

CipherCtx new_ctx() {
    CipherCtx c(ssl().EVP_CIPHER_CTX_new());
    if (!c) throw OsError("EVP_CIPHER_CTX_new failed");
    return c;
}

// The EVP calls take int lengths, and a larger size would be changed by the cast.
int len_of(std::size_t n) {
    if (n > static_cast<std::size_t>(INT32_MAX)) throw OsError("data too large for AES-GCM");
    return static_cast<int>(n);
}

}  // namespace

// SHA-256 of our own: the library's first digest of a process sets up its whole provider
// machinery (its configuration file read and parsed), about a millisecond of every start
// that checks a password.
namespace {

constexpr std::uint32_t kSha256Round[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be from 1 to 31, since a shift by 32 is undefined.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Reads exactly 64 bytes at p and folds them into h, which carries the state from block to block.
void sha256_block(std::uint32_t (&h)[8], const std::uint8_t* p) {
    std::uint32_t w[64];
    // Words are assembled big-endian whatever the host's order: the bytes 61 62 63 80 give
    // 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t{p[4 * i]} << 24 | std::uint32_t{p[4 * i + 1]} << 16 | std::uint32_t{p[4 * i + 2]} << 8 |
               std::uint32_t{p[4 * i + 3]};
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256Round[i] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order matters: each variable takes its neighbour's old value before that neighbour
        // is overwritten, and e needs d before d becomes c.
        k = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

}  // namespace

Sha256Digest sha256(ByteView data) {
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Full blocks are hashed in place and only the remainder is copied. For 130 bytes, whole is
    // 128 and rest is 2.
    const std::size_t whole = data.size() / 64 * 64;
    for (std::size_t at = 0; at < whole; at += 64) sha256_block(h, data.data() + at);
    // The rest, the 0x80 marker and the length in bits: one block or two.
    std::uint8_t tail[128] = {};
    const std::size_t rest = data.size() - whole;
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (rest > 0) std::memcpy(tail, data.data() + whole, rest);
    tail[rest] = 0x80;
    // The marker and the length need 9 bytes: 55 left over still fit one block, 56 need a second.
    const std::size_t tail_size = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    // The bit count goes big-endian into the last eight bytes, filled from the end backwards.
    for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t at = 0; at < tail_size; at += 64) sha256_block(h, tail + at);
    Sha256Digest d{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) d[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
    cleanse(tail, sizeof tail);
    return d;
}

Bytes aes256gcm_seal(ByteView key, ByteView plaintext, ByteView aad) {
    if (key.size() != kAesKeySize) throw OsError("AES-256 needs a 32-byte key");
    // GCM ciphertext is as long as the plaintext, so the size is known up front: 5 bytes give a
    // blob of 33.
    Bytes out(kGcmNonceSize + plaintext.size() + kGcmTagSize);
    random_bytes(std::span(out.data(), kGcmNonceSize));
    auto ctx = new_ctx();
    int n = 0;
    // The steps build on each other: the cipher is chosen first, then the nonce length, and only
    // then are key and nonce set. The nonce is read from the front of the blob, where it was just
    // written.
    bool ok = ssl().EVP_EncryptInit_ex(ctx.get(), ssl().EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceSize, nullptr) == 1 &&
              ssl().EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), out.data()) == 1;
    // A null output marks the input as aad, covered by the tag but not encrypted. It has to go in
    // before any plaintext.
    if (ok && !aad.empty())
        ok = ssl().EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), len_of(aad.size())) == 1;
    std::uint8_t* ct = out.data() + kGcmNonceSize;
    int written = 0;
    if (ok && !plaintext.empty()) {
        ok = ssl().EVP_EncryptUpdate(ctx.get(), ct, &n, plaintext.data(), len_of(plaintext.size())) == 1;
        written = n;
    }
    if (ok) ok = ssl().EVP_EncryptFinal_ex(ctx.get(), ct + written, &n) == 1;
    // The tag exists only after the final step, so it is fetched last and placed right behind the
    // ciphertext.
    if (ok)
        ok = ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize,
                                 ct + plaintext.size()) == 1;
    if (!ok) throw OsError("AES-256-GCM encryption failed");
    return out;
}

std::optional<Bytes> aes256gcm_open(ByteView key, ByteView blob, ByteView aad) {
    // The length test also keeps the subtraction below from wrapping. A blob of exactly 28 bytes
    // is valid and opens to an empty result.
    if (key.size() != kAesKeySize || blob.size() < kGcmNonceSize + kGcmTagSize) return std::nullopt;
    const std::size_t ct_len = blob.size() - kGcmNonceSize - kGcmTagSize;
    const std::uint8_t* ct = blob.data() + kGcmNonceSize;
    // Copied because the control call takes a non-const pointer, while the blob is read-only.
    Bytes tag(ct + ct_len, ct + ct_len + kGcmTagSize);
    Bytes out(ct_len);
    auto ctx = new_ctx();
    int n = 0;
    bool ok = ssl().EVP_DecryptInit_ex(ctx.get(), ssl().EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceSize, nullptr) == 1 &&
              ssl().EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), blob.data()) == 1;
    if (ok && !aad.empty())
        ok = ssl().EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad.data(), len_of(aad.size())) == 1;
    int written = 0;
    if (ok && ct_len > 0) {
        ok = ssl().EVP_DecryptUpdate(ctx.get(), out.data(), &n, ct, len_of(ct_len)) == 1;
        written = n;
    }
    if (ok)
        ok = ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag.data()) == 1;
    // The final step checks the tag: a changed byte anywhere fails here.
    if (ok) ok = ssl().EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &n) == 1;
    // Bytes are decrypted before the tag is checked, so on failure out is dropped and the caller
    // gets none of them.
    if (!ok) return std::nullopt;
    return out;
}

bool pbkdf2_sha256(std::string_view phrase, ByteView salt, int rounds, std::span<std::uint8_t> key) {
    return ssl().PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), salt.data(),
                                   static_cast<int>(salt.size()), rounds, ssl().EVP_sha256(),
                                   static_cast<int>(key.size()), key.data()) == 1;
}

bool pkcs12_opens(ByteView der, std::string_view password) {
    // The parser advances the pointer it is given, hence a separate variable.
    const unsigned char* p = der.data();
    PKCS12* p12 = ssl().d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
    std::string pass(password);
    const bool opens = p12 != nullptr && ssl().PKCS12_verify_mac(p12, pass.c_str(), static_cast<int>(pass.size())) == 1;
    wipe(pass);
    // Accepts null, so a container that did not parse needs no branch of its own.
    ssl().PKCS12_free(p12);
    return opens;
}

void cleanse(void* data, std::size_t size) {
    if (data != nullptr && size != 0) ::explicit_bzero(data, size);
}

void wipe(std::string& s) {
    // Must come before clear(), as cleanse skips an empty container.
    cleanse(s);
    s.clear();
}

}  // namespace yeb::os

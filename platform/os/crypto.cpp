#include "platform/os/crypto.hpp"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/os/error.hpp"

namespace yeb::os {
namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

CipherCtx new_ctx() {
    CipherCtx c(EVP_CIPHER_CTX_new());
    if (!c) throw OsError("EVP_CIPHER_CTX_new failed");
    return c;
}

int len_of(std::size_t n) {
    if (n > static_cast<std::size_t>(INT32_MAX)) throw OsError("data too large for AES-GCM");
    return static_cast<int>(n);
}

}  // namespace

Sha256Digest sha256(ByteView data) {
    Sha256Digest d{};
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), d.data(), &len, EVP_sha256(), nullptr) != 1 ||
        len != d.size())
        throw OsError("SHA-256 failed");
    return d;
}

Bytes aes256gcm_seal(ByteView key, ByteView plaintext, ByteView aad) {
    if (key.size() != kAesKeySize) throw OsError("AES-256 needs a 32-byte key");
    Bytes out(kGcmNonceSize + plaintext.size() + kGcmTagSize);
    random_bytes(std::span(out.data(), kGcmNonceSize));
    auto ctx = new_ctx();
    int n = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), out.data()) == 1;
    if (ok && !aad.empty())
        ok = EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data(), len_of(aad.size())) == 1;
    std::uint8_t* ct = out.data() + kGcmNonceSize;
    int written = 0;
    if (ok && !plaintext.empty()) {
        ok = EVP_EncryptUpdate(ctx.get(), ct, &n, plaintext.data(), len_of(plaintext.size())) == 1;
        written = n;
    }
    if (ok) ok = EVP_EncryptFinal_ex(ctx.get(), ct + written, &n) == 1;
    if (ok)
        ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize,
                                 ct + plaintext.size()) == 1;
    if (!ok) throw OsError("AES-256-GCM encryption failed");
    return out;
}

std::optional<Bytes> aes256gcm_open(ByteView key, ByteView blob, ByteView aad) {
    if (key.size() != kAesKeySize || blob.size() < kGcmNonceSize + kGcmTagSize) return std::nullopt;
    const std::size_t ct_len = blob.size() - kGcmNonceSize - kGcmTagSize;
    const std::uint8_t* ct = blob.data() + kGcmNonceSize;
    Bytes tag(ct + ct_len, ct + ct_len + kGcmTagSize);
    Bytes out(ct_len);
    auto ctx = new_ctx();
    int n = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), blob.data()) == 1;
    if (ok && !aad.empty())
        ok = EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad.data(), len_of(aad.size())) == 1;
    int written = 0;
    if (ok && ct_len > 0) {
        ok = EVP_DecryptUpdate(ctx.get(), out.data(), &n, ct, len_of(ct_len)) == 1;
        written = n;
    }
    if (ok)
        ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag.data()) == 1;
    // The final step checks the tag: a changed byte anywhere fails here.
    if (ok) ok = EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &n) == 1;
    if (!ok) return std::nullopt;
    return out;
}

void cleanse(void* data, std::size_t size) {
    if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

void wipe(std::string& s) {
    cleanse(s);
    s.clear();
}

}  // namespace yeb::os

/*
 * Defines the process-wide values and the storage of the secret text. constinit makes them ready
 * before any dynamic initialiser runs, so start-up code can use them in any order. The secret sits
 * in a fixed buffer, so no reallocation leaves an old copy behind.
 */
#include "platform/rt/globals.hpp"

#include <cstring>

#include "platform/os/crypto.hpp"
#include "platform/text/utf8.hpp"

namespace yeb::rt {

constinit GuardedText LOKALNY_KATALOG;
constinit GuardedText LOKALNA_FIRMA;
constinit GuardedText APPLICATIONID;
constinit SecretText G_SOPEPASS;
constinit std::atomic<BYTE> QZAPIACTIVE{0};
constinit std::atomic<LONG> G_OTWARTEOKNOYEBERR{0};
constinit std::atomic<LONG> LQZMAINTHREAD{0};
constinit std::atomic<LONG> G_KALVORSPID{0};
constinit std::atomic<double> G_WSP_WSPSKALUJACYKONTROLKI{1.0};

BYTE GETQZAPIACTIVE() { return QZAPIACTIVE.load() != 0 ? 1 : 0; }

void SecretText::set(std::string_view v) {
    // 64 characters of at most 4 UTF-8 bytes fit the 256 bytes.
    std::size_t n = text::byte_offset(v, kMaxChars);
    if (n > buf_.size()) n = buf_.size();
    std::lock_guard lock(mu_);
    // Clearing first leaves no tail of a longer earlier text.
    os::cleanse(buf_);
    std::memcpy(buf_.data(), v.data(), n);
    len_ = n;
}

std::string SecretText::get() const {
    std::lock_guard lock(mu_);
    return std::string(buf_.data(), len_);
}

bool SecretText::empty() const {
    std::lock_guard lock(mu_);
    return len_ == 0;
}

void SecretText::wipe() {
    std::lock_guard lock(mu_);
    os::cleanse(buf_);
    len_ = 0;
}

void wipe_secrets() { G_SOPEPASS.wipe(); }

}  // namespace yeb::rt

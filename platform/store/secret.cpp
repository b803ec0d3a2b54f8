/*
 * Seals bytes under a per-user key and opens them again; a blob is one version byte followed by
 * the AES-256-GCM output. protect goes through user_key, which makes the key file when there is
 * none, while unprotect only reads it, since a fresh key could not open an older blob.
 */
#include "platform/store/secret.hpp"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/crypto.hpp"
#include "platform/os/error.hpp"
#include "platform/os/files.hpp"
#include "platform/os/folders.hpp"

namespace yeb::store {
namespace {

constexpr std::uint8_t kVersion = 1;
// Seal and open must be given the same text, so changing it makes existing blobs unreadable.
constexpr std::string_view kContext = "yeb secret v1";

// The key's hex text; nullopt when there is no key file yet.
std::optional<os::Bytes> read_key(const std::string& file) {
    struct stat st{};
    // lstat does not follow a link, so the S_ISREG test below refuses a symbolic link.
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw StoreError(StoreError::Kind::Io, file, "cannot read the key file " + file);
    }
    // 0600 & 077 is 0, but 0640 & 077 is 040, so a file its group can read is refused.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        throw StoreError(StoreError::Kind::Denied, file,
                         "the key file " + file + " must be a plain file of this user with mode 0600");
    std::optional<std::string> text;
    try {
        text = os::read_file(file);
    } catch (const os::OsError& e) {
        throw StoreError(StoreError::Kind::Io, file, e.what());
    }
    std::string_view hex = text ? std::string_view(*text) : std::string_view();
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.remove_suffix(1);
    auto key = os::from_hex(hex);
    if (!key || key->size() != os::kAesKeySize)
        throw StoreError(StoreError::Kind::Corrupt, file, "the key file " + file + " is damaged");
    return key;
}

// mu orders the threads and the lock file orders the processes. Without the second read_key under
// both, a new key could overwrite one that has already sealed something.
os::Bytes user_key() {
    static std::mutex mu;
    std::lock_guard g(mu);
    const std::string file = secret_key_file();
    if (auto key = read_key(file)) return *key;
    try {
        os::ensure_user_data_folder();
        os::FileLock lock(file + ".lock", true);
        if (auto key = read_key(file)) return *key;  // another process made it meanwhile
        os::Bytes key = os::random_bytes(os::kAesKeySize);
        os::write_file_atomic(file, os::to_hex(key) + "\n", 0600);
        return key;
    } catch (const os::OsError& e) {
        throw StoreError(StoreError::Kind::Io, file, e.what());
    }
}

}  // namespace

std::string secret_key_file() { return os::join_path(os::user_data_folder(), "secret.key"); }

os::Bytes protect(os::ByteView secret) {
    const os::Bytes key = user_key();
    os::Bytes sealed = os::aes256gcm_seal(key, secret, os::as_bytes(kContext));
    os::Bytes blob;
    blob.reserve(sealed.size() + 1);
    blob.push_back(kVersion);
    blob.insert(blob.end(), sealed.begin(), sealed.end());
    return blob;
}

std::optional<os::Bytes> unprotect(os::ByteView blob) {
    if (blob.empty() || blob[0] != kVersion) return std::nullopt;
    std::optional<os::Bytes> key;
    try {
        key = read_key(secret_key_file());
    } catch (const StoreError&) {
        // A key file that is refused or damaged gives the same answer as a changed blob; callers
        // cannot tell them apart.
        return std::nullopt;
    }
    if (!key) return std::nullopt;
    return os::aes256gcm_open(*key, blob.subspan(1), os::as_bytes(kContext));
}

}  // namespace yeb::store

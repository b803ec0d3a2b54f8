// Stored database logins: the three login pairs of YEB.Loginy (1 basic, 2 ADO, 3 offline),
// read through a connection of their own and handed out on request, and the ciphers of the
// stored passwords and of the cloud-backup token.
// They live beside the connection strings, their one reader; the login windows reach them
// only through the connection strings.
//
// The installation's settings of this module live in one INI file readable by its owner
// only, <machine folder>/database-logins.ini, section [logins]:
//   key               64 hex digits: the key of the stored passwords (same on every workstation)
//   bootstrap_login   the login that reads the stored logins, and bootstrap_password
//   backup_phrase     the fixed part of the cloud-backup pass phrase (default: built in)
//   application_role  the database role every connection takes (empty: none)
// A file that others may read is refused for the secrets (logged, no secret in the line).
//
// Stored password (Lgn_Haslo): version 1 | salt(16) | nonce(12) | ciphertext | tag(16),
// AES-256-GCM under PBKDF2-HMAC-SHA256(pass phrase, salt); the version byte is bound in.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"
#include "platform/rt/critical_section.hpp"

namespace yeb::startup {

// --- installation settings ---------------------------------------------------------
std::string installation_settings_file();
// Secrets: nullopt when missing or when the file is open to others.
std::optional<std::string> installation_secret(std::string_view key);
// Not secret (the role name): read whatever the file's mode.
std::string installation_setting(std::string_view key, std::string_view default_value = {});

struct BootstrapLogin {
    std::string login;
    std::string password;
    ~BootstrapLogin();
};
// nullopt when the installation supplies none.
std::optional<BootstrapLogin> bootstrap_login();

// --- ciphers -------------------------------------------------------------------------
// The class library's cipher: texts in, "0x" + upper-case hex out and back.
class AESQZClass {
public:
    virtual ~AESQZClass() = default;
    // The pass phrase the key is derived from: here the installation's key setting.
    virtual std::string pass_phrase() const;
    // "" when there is no pass phrase or the cipher fails.
    std::string SZYFRUJ(std::string_view plain) const;
    // "" when the text was changed, was made under another key, or is not a blob of ours.
    std::string ODSZYFRUJ(std::string_view hex_text) const;
};

// The cloud-backup token cipher: the fixed part (backup_phrase) + the password typed at
// log-in (G_SOPEPASS), assembled afresh on every call.
class AESTovelClass : public AESQZClass {
public:
    std::string pass_phrase() const override;
};
// The fixed part as the installation sets it (50 characters by default).
std::string backup_phrase_fixed_part();

// --- the stored logins ---------------------------------------------------------------
class DaneLogowaniaClass {
public:
    static constexpr std::string_view yeb_export_name = "DANELOGOWANIACLASS";
    static constexpr std::size_t kMaxChars = 100;  // CSTRING(101)

    DaneLogowaniaClass() = default;
    ~DaneLogowaniaClass();
    DaneLogowaniaClass(const DaneLogowaniaClass&) = delete;
    DaneLogowaniaClass& operator=(const DaneLogowaniaClass&) = delete;

    void CONSTRUCT();
    void DESTRUCT();
    // Reads the table through a connection opened from GlobalADOConnectString. TRUE when
    // it was read; on a connection failure message 1219 is shown. One refresh at a time.
    BYTE POBIERZDANEZBAZY();
    void PODAJDANEPODSTAWOWE(CString& login, CString& password);
    void PODAJDANEADO(CString& login, CString& password);
    void PODAJDANEOFFL(CString& login, CString& password);

private:
    struct Pair {
        std::string login, password;
    };
    void give(const Pair& p, CString& login, CString& password);
    void clear_all();
    void store(int type, std::string login, std::string password);

    Pair pairs_[3];
    std::unique_ptr<rt::CriticalSection> oCritSection;
    std::mutex construct_mu_;
    std::mutex refresh_mu_;  // one refresh at a time
};

// ODANELOGOWANIA: the process-wide instance, constructed on first use.
DaneLogowaniaClass& ODANELOGOWANIA();

}  // namespace yeb::startup

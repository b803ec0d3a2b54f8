/*
 * Keeps three login pairs in memory, filled from YEB.Loginy and copied out on request.
 * POBIERZDANEZBAZY wipes the pairs, opens a connection of its own, decrypts each row's password
 * with AESQZClass and puts the result in pairs_ by type; the PODAJDANE methods copy one pair to
 * the caller. The key phrase comes from the INI file through installation_secret, which tests the
 * file's mode first. The pairs are shared between threads under oCritSection, which CONSTRUCT must
 * have made before a pair is touched.
 */
#include "procs/startup/stored_logins.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <exception>

#include "platform/db/connection.hpp"
#include "platform/db/dialect.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/os/bytes.hpp"
#include "platform/os/crypto.hpp"
#include "platform/os/folders.hpp"
#include "platform/rt/globals.hpp"
#include "platform/store/ini.hpp"
#include "platform/store/registry.hpp"
#include "procs/exports.hpp"
#include "procs/startup/connection_strings.hpp"

namespace yeb::startup {

namespace {

constexpr std::string_view kSection = "logins";
// Written as the first byte of a blob and demanded by ODSZYFRUJ. With another value here,
// passwords already stored would decrypt to "".
constexpr std::uint8_t kBlobVersion = 1;
constexpr std::size_t kSaltSize = 16;
// The count is not kept in the blob, so sealing and opening must agree on it: a change makes
// existing blobs unreadable.
constexpr int kKdfRounds = 10000;
// The fixed part of the cloud-backup pass phrase unless the installation sets its own.
constexpr std::string_view kBackupPhraseDefault = "QZ-kopia-w-chmurze/fraza-stala/7Hc2Lw9Pq4Rt6Zx8NvK";
static_assert(kBackupPhraseDefault.size() == 50);

void log_line(std::string_view text) { msg::system_log().DOPISZ(text, 1); }

// The file's secrets are used only when nobody but its owner (us) can read it.
bool private_file(const std::string& path) {
    // A missing file fails without a log line, since an installation may have none. Mode 0600
    // passes; 0640 is refused, because 0640 & 077 leaves 040. The owner must be the effective user
    // of the process.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
        log_line("database-logins.ini is readable by others: its secrets are not used");
        return false;
    }
    return true;
}

// Does not look at the file's mode; callers after a secret go through installation_secret. A read
// that throws is logged and then looks like a missing setting.
std::optional<std::string> read_setting(std::string_view key) {
    try {
        return store::ini_value(installation_settings_file(), kSection, key);
    } catch (const std::exception&) {
        log_line("database-logins.ini cannot be read");
        return std::nullopt;
    }
}

// Cut to `n` characters (not bytes).
std::string cut_chars(std::string s, std::size_t n) {
    // Steps over whole UTF-8 characters by their lead byte, so a cut cannot split one. "żab" with
    // n = 2 takes 2 bytes for ż and 1 for a, and keeps the first 3 bytes. The full text is wiped
    // when cut, as it may be a password.
    std::size_t chars = 0, i = 0;
    while (i < s.size()) {
        if (chars == n) {
            std::string keep = s.substr(0, i);
            os::wipe(s);
            return keep;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    return s;
}

bool derive_key(const std::string& phrase, os::ByteView salt, std::array<std::uint8_t, 32>& key) {
    return os::pbkdf2_sha256(phrase, salt, kKdfRounds, key);
}

}  // namespace

// --- installation settings -------------------------------------------------------------

std::string installation_settings_file() {
    return os::join_path(store::machine_folder(), "database-logins.ini");
}

std::optional<std::string> installation_secret(std::string_view key) {
    if (!private_file(installation_settings_file())) return std::nullopt;
    return read_setting(key);
}

std::string installation_setting(std::string_view key, std::string_view default_value) {
    auto v = read_setting(key);
    // The default replaces a missing value; one that is present but empty is returned empty.
    return v ? *v : std::string(default_value);
}

// With this destructor declared the struct has no implicit move: passing one on copies both
// strings, and each copy wipes its own.
BootstrapLogin::~BootstrapLogin() {
    os::wipe(login);
    os::wipe(password);
}

// The login decides: without one there is no result, while a missing password still gives a login
// with an empty password.
std::optional<BootstrapLogin> bootstrap_login() {
    auto login = installation_secret("bootstrap_login");
    if (!login || login->empty()) return std::nullopt;
    BootstrapLogin b;
    b.login = std::move(*login);
    auto pw = installation_secret("bootstrap_password");
    if (pw) {
        b.password = std::move(*pw);
        os::wipe(*pw);
    }
    return b;
}

// --- ciphers ---------------------------------------------------------------------------

std::string AESQZClass::pass_phrase() const { return installation_secret("key").value_or(""); }

// A new random salt on each call gives the same text a different key and a different result every
// time. The blob is 45 bytes longer than the text (1 version, 16 salt, 12 nonce, 16 tag), so 8
// bytes become 53, or 108 characters with "0x". pass_phrase is virtual, so a derived class changes
// the key and nothing else.
std::string AESQZClass::SZYFRUJ(std::string_view plain) const {
    std::string phrase = pass_phrase();
    if (phrase.empty()) return {};
    try {
        os::Bytes salt = os::random_bytes(kSaltSize);
        std::array<std::uint8_t, 32> key{};
        bool ok = derive_key(phrase, salt, key);
        os::wipe(phrase);
        if (!ok) return {};
        const std::uint8_t version = kBlobVersion;
        // The version goes in as associated data: it is not encrypted, but altering it makes the
        // opening fail.
        os::Bytes sealed = os::aes256gcm_seal(key, os::as_bytes(plain), os::ByteView(&version, 1));
        os::cleanse(key);
        os::Bytes blob;
        blob.reserve(1 + salt.size() + sealed.size());
        blob.push_back(version);
        blob.insert(blob.end(), salt.begin(), salt.end());
        blob.insert(blob.end(), sealed.begin(), sealed.end());
        return "0x" + os::to_hex(blob, true);
    } catch (const std::exception&) {
        os::wipe(phrase);
        return {};
    }
}

// Undoes SZYFRUJ, with or without the "0x". Since "" is also the answer for a sealed empty text, a
// caller cannot tell that from a failure.
std::string AESQZClass::ODSZYFRUJ(std::string_view hex_text) const {
    if (hex_text.size() >= 2 && hex_text[0] == '0' && (hex_text[1] == 'x' || hex_text[1] == 'X'))
        hex_text.remove_prefix(2);
    auto blob = os::from_hex(hex_text);
    // The size is tested before the first byte is read and the blob is sliced: byte 0 is the
    // version, 1 to 16 the salt, and the rest goes to the cipher as nonce, ciphertext and tag.
    if (!blob || blob->size() < 1 + kSaltSize + os::kGcmNonceSize + os::kGcmTagSize ||
        (*blob)[0] != kBlobVersion)
        return {};
    std::string phrase = pass_phrase();
    if (phrase.empty()) return {};
    std::array<std::uint8_t, 32> key{};
    os::ByteView all(*blob);
    bool ok = derive_key(phrase, all.subspan(1, kSaltSize), key);
    os::wipe(phrase);
    if (!ok) return {};
    auto plain = os::aes256gcm_open(key, all.subspan(1 + kSaltSize), all.subspan(0, 1));
    os::cleanse(key);
    if (!plain) return {};
    std::string out = os::to_string(*plain);
    os::cleanse(*plain);
    return out;
}

// An empty setting counts as a missing one, so the result always has text.
std::string backup_phrase_fixed_part() {
    auto v = installation_secret("backup_phrase");
    return v && !v->empty() ? *v : std::string(kBackupPhraseDefault);
}

// The typed password is part of the key, so a token sealed under one password does not open after
// another is typed.
std::string AESTovelClass::pass_phrase() const {
    return backup_phrase_fixed_part() + rt::G_SOPEPASS.get();
}

// --- the stored logins -----------------------------------------------------------------

DaneLogowaniaClass::~DaneLogowaniaClass() {
    for (auto& p : pairs_) {
        os::wipe(p.login);
        os::wipe(p.password);
    }
}

// May be called repeatedly: a critical section that exists is kept. construct_mu_ stops two
// threads from each making one.
void DaneLogowaniaClass::CONSTRUCT() {
    std::lock_guard l(construct_mu_);
    if (!oCritSection) oCritSection = std::make_unique<rt::CriticalSection>();
}

// Takes refresh_mu_ first and so waits for a running refresh, whose store calls need the critical
// section. The locks are taken in this order, refresh_mu_ before construct_mu_.
void DaneLogowaniaClass::DESTRUCT() {
    std::lock_guard r(refresh_mu_);
    std::lock_guard l(construct_mu_);
    if (!oCritSection) return;
    {
        rt::CriticalSectionGuard g(*oCritSection);
        for (auto& p : pairs_) {
            os::wipe(p.login);
            os::wipe(p.password);
        }
    }
    // The guard's block has ended by now: it must release the section before the section is
    // destroyed.
    oCritSection.reset();
}

void DaneLogowaniaClass::clear_all() {
    rt::CriticalSectionGuard g(*oCritSection);
    for (auto& p : pairs_) {
        os::wipe(p.login);
        os::wipe(p.password);
    }
}

// `type` must be 1 to 3, which the caller checks; type 3 lands in pairs_[2], the pair
// PODAJDANEOFFL gives. The old texts are wiped before the move replaces them. A second row of the
// same type overwrites the first.
void DaneLogowaniaClass::store(int type, std::string login, std::string password) {
    rt::CriticalSectionGuard g(*oCritSection);
    Pair& p = pairs_[type - 1];
    os::wipe(p.login);
    os::wipe(p.password);
    p.login = std::move(login);
    p.password = std::move(password);
}

// refresh_mu_ is held throughout, but the critical section only for each wipe or store, so readers
// are not held up by the database and may meet pairs still empty during a refresh. A failed
// prepare or execute returns 0 without message 1219.
BYTE DaneLogowaniaClass::POBIERZDANEZBAZY() {
    CONSTRUCT();
    std::lock_guard one(refresh_mu_);
    // Done before connecting, so a failed refresh leaves no logins from an earlier one.
    clear_all();

    startup::EngineConnection target;
    std::string why;
    if (!startup::engine_connection(startup::GlobalADOConnectString(), target, &why)) {
        msg::OGE().THROW(1219, "Błąd połączenia ADO-1: " + why);
        return 0;
    }
    db::Source src;
    if (!db::parse_source(target.source, src)) {
        msg::OGE().THROW(1219, "Błąd połączenia ADO-1: niepoprawne źródło bazy");
        return 0;
    }
    db::DriverError err;
    auto conn = db::Connection::open(src, target.options, &err);
    // Wiped before the result is tested, so both outcomes drop the connection texts.
    os::wipe(target.source);
    os::wipe(src.target);
    if (!conn) {
        msg::OGE().THROW(1219, "Błąd połączenia ADO-2: " + err.message);
        return 0;
    }

    // The dialect turns the binary password into hex text, the form ODSZYFRUJ reads.
    const std::string sql = "SELECT Lgn_Login," + conn->dialect().hex("Lgn_Haslo") +
                            " AS Lgn_Haslo,Lgn_Typ FROM YEB.Loginy";
    db::Statement* st = conn->prepare(sql);
    if (st == nullptr || !st->execute({})) return 0;
    while (st->next_row()) {
        std::int64_t type = st->column_count() > 2 && !st->is_null(2) ? st->get_int(2) : 0;
        // A null type was read as 0 and is skipped here too; store would otherwise index outside
        // pairs_.
        if (type < 1 || type > 3) continue;
        std::string login = st->is_null(0) ? std::string() : std::string(st->get_text(0));
        std::string hex = st->is_null(1) ? std::string() : std::string(st->get_text(1));
        AESQZClass cipher;  // a fresh one for every row
        // A null or undecryptable password becomes "" and is stored beside its login; the refresh
        // still returns 1.
        std::string password = cipher.ODSZYFRUJ(hex);
        store(static_cast<int>(type), cut_chars(std::move(login), kMaxChars),
              cut_chars(std::move(password), kMaxChars));
    }
    st->reset();  // an error while moving ends the reading; what was read stays
    return 1;
}

// Copies under the critical section, so a refresh cannot change the pair between login and
// password. What the caller's strings held is wiped first.
void DaneLogowaniaClass::give(const Pair& p, CString& login, CString& password) {
    CONSTRUCT();
    rt::CriticalSectionGuard g(*oCritSection);
    os::wipe(login);
    os::wipe(password);
    login.assign(p.login);
    password.assign(p.password);
}

void DaneLogowaniaClass::PODAJDANEPODSTAWOWE(CString& login, CString& password) {
    give(pairs_[0], login, password);
}
void DaneLogowaniaClass::PODAJDANEADO(CString& login, CString& password) {
    give(pairs_[1], login, password);
}
void DaneLogowaniaClass::PODAJDANEOFFL(CString& login, CString& password) {
    give(pairs_[2], login, password);
}

DaneLogowaniaClass& ODANELOGOWANIA() {
    // A function-local static is initialised once even when several threads arrive together, so
    // they share one object.
    static DaneLogowaniaClass* o = [] {
        auto* p = new DaneLogowaniaClass;  // lives to the end of the process
        p->CONSTRUCT();
        return p;
    }();
    return *o;
}

// --- exports ---------------------------------------------------------------------------

namespace {
void dl_construct(DaneLogowaniaClass& self) { self.CONSTRUCT(); }
void dl_destruct(DaneLogowaniaClass& self) { self.DESTRUCT(); }
BYTE dl_pobierz(DaneLogowaniaClass& self) { return self.POBIERZDANEZBAZY(); }
void dl_podstawowe(DaneLogowaniaClass& self, CString& l, CString& p) { self.PODAJDANEPODSTAWOWE(l, p); }
void dl_ado(DaneLogowaniaClass& self, CString& l, CString& p) { self.PODAJDANEADO(l, p); }
void dl_offl(DaneLogowaniaClass& self, CString& l, CString& p) { self.PODAJDANEOFFL(l, p); }
}  // namespace

}  // namespace yeb::startup

YEB_PROC_EXPORT("CONSTRUCT@F18DANELOGOWANIACLASS", yeb::startup::dl_construct)
YEB_PROC_EXPORT("DESTRUCT@F18DANELOGOWANIACLASS", yeb::startup::dl_destruct)
YEB_PROC_EXPORT("POBIERZDANEZBAZY@F18DANELOGOWANIACLASS", yeb::startup::dl_pobierz)
YEB_PROC_EXPORT("PODAJDANEPODSTAWOWE@F18DANELOGOWANIACLASSRSCRSC", yeb::startup::dl_podstawowe)
YEB_PROC_EXPORT("PODAJDANEADO@F18DANELOGOWANIACLASSRSCRSC", yeb::startup::dl_ado)
YEB_PROC_EXPORT("PODAJDANEOFFL@F18DANELOGOWANIACLASSRSCRSC", yeb::startup::dl_offl)

// Login, operators and access: password digests and the one comparison rule, the password
// policy and the card copy into the configuration group, the database choice, the database
// session set-up, the operator login window, SQL logins and the password change, and the
// first administrator of a fresh database.
//
// Expects: the thread's connection (platform/db), the message catalogue in GLOBALERRORS,
// the window backend (platform/ui). Calls into the other subsystems go through
// procs/login/neighbours.hpp.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/dictionary/operators_tables.hpp"
#include "platform/exports/types.hpp"
#include "platform/ext/legacy_password.hpp"

namespace yeb::login {

// --- password digests and encoders ---------------------------------------------------
// SHA-256 of the windows-1250 bytes of the password (at most 64, a NUL ends it) as 64
// upper-case hex digits; empty after a failure (message 2861 shown), or when the password
// holds a character the code page lacks (no stored form can match it).
std::string ZAKODUJHASLOSHA256(std::string password);
// Reversible encoding for other modules: 100 characters, two hex digits a character.
std::string ZAKODUJHASLO(std::string text);
std::string ODKODUJHASLO(std::string hex);
inline constexpr unsigned char kEncoderMask = 0x5A;    // fixed once for the whole system
inline constexpr unsigned char kEncoderAddend = 0x2B;

// The one rule by which every login path compares a typed password with the card in the
// thread's operator record buffer. `buffer_size` is the caller's buffer size (the legacy
// encoder sees it); an old-format card upper-cases the buffer in place.
bool PorownajHaslo(std::string& password, std::size_t buffer_size);
bool PorownajHaslo(std::string& password, std::size_t buffer_size, const dict::OpeKartyRec& card);
// 1 the password is the card's, 0 otherwise (also: refused frame, table, unknown ident).
LONG KONTROLA_AS_CFG(CString& ident, CString& password);

// --- password policy and the card copy -----------------------------------------------
// Why the policy refused a password (bNumerBledu).
enum PasswordFault : BYTE {
    kPasswordAccepted = 0,
    kPasswordEmpty = 1,
    kPasswordTooWeak = 2,
    kPasswordOldFormat = 3,  // the card holds a digest of the old kind
    kPasswordExpired = 4,
};

class LogowanieOperatoraClass {
public:
    BYTE bNumerBledu = kPasswordAccepted;  // a PasswordFault
    std::unique_ptr<ext::SILAHASLACLASS> oSilaHasla;

    void Init();
    void Kill();
    BYTE SprawdzHaslo(std::string password);
    void PokazBladHasla() const;
    void UstawDaneOperatora();
    BYTE CzyHasloWygaslo() const;
    BYTE CzyHasloStaregoTypu() const;
    void ZapiszPierwszeLogowanie();
};
// The card copy of UstawDaneOperatora without the first-login step: the operator block, the
// settings block and the single-sign-on fields (session parameters emptied).
void copy_card_into_group(const dict::OpeKartyRec& card);

// --- database choice and session ---------------------------------------------------------
// The results of the database choice (LOGOWANIE_USTALBAZE; LOGOWANIE_USTALBAZE_PODLACZ
// also answers NotChosen when the chosen database cannot be opened or compares text
// wrongly).
enum class DatabaseChoice : LONG {
    Chosen = 0,
    NotChosen = 1,     // cancelled, nothing to choose from, or a refused frame
    UnknownName = -7,  // silent: the named database is not among the known ones
    NoName = -8,       // silent: no database named and none to take without asking
};
LONG LOGOWANIE_USTALBAZE(std::string name, std::optional<SHORT> silent);
LONG LOGOWANIE_USTALBAZE_PODLACZ(std::string name, std::optional<SHORT> silent);
void Logowanie_UstawSesjeBazy();

// --- operator login --------------------------------------------------------------------
// WynikLogowania: the results of a log-in attempt, in both login windows.
enum class LoginResult : LONG {
    LoggedIn = 0,
    NotLoggedIn = 1,
    MayNotLogIn = -4,        // the card is blocked, or bound to NT login while it is on
    WrongPassword = -5,      // a wrong password, or one the policy refuses
    NoIdent = -6,            // batch mode without an ident
    PasswordNotSaved = -10,  // the changed password could not be written to the card
};
LONG Logowanie_UstalUsera(CString& oper, CString& haslo, std::optional<LONG> handed_over,
                          std::optional<LONG> as_mode, std::optional<SHORT> batch);

// The growing pause after repeated wrong passwords for one ident in the login window
// (milliseconds before the next try is checked); 0 for the first three failures.
int failure_delay_ms(int failures);
void reset_failures();

// --- SQL logins and the password change ----------------------------------------------
BYTE AddSQLUser(std::string login, std::string password, std::string unused);
BYTE DelSQLUser(std::string login);
BYTE ChangeSQLPass(std::string login, std::string password);
void Zmien_haslo();

// The password-change editor: `buffer` holds the current password (its capacity is
// `capacity` characters); on confirmation GLOBALRESPONSE is 1, the buffer holds the new
// password and the card in the thread's record buffer carries its digest and today's
// date (the caller writes it). Mode 1 from a login, 0 from the operator's own change.
void ZMIEN_HASLO_EDYCJA(std::string& buffer, std::size_t capacity, LONG mode);
// The new-password checks of the editor; empty when accepted, else the reason.
std::string check_new_password(const std::string& password, const std::string& repeated,
                               std::size_t capacity);

// --- administrator bootstrap ------------------------------------------------------------
// The installation setting with the first administrator password's digest (64 hex
// digits): HKEY_LOCAL_MACHINE, key and value below.
inline constexpr const char* kInstallKey = "Software\\YEB\\YEBQZ";
inline constexpr const char* kFirstAdminDigestValue = "PierwszeHasloAdministratora";
void sprawdz_czy_sa_administratorzy();
// The same with the digest given (yebdb create); nullopt reads the installation setting.
// True when an administrator exists afterwards.
bool sprawdz_czy_sa_administratorzy(const std::optional<std::string>& first_password_digest);

}  // namespace yeb::login

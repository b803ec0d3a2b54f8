// Single sign-on: SSOClientClass over the cloud sign-on component (bound late by its ProgID
// through the COM stand-in, shared/sso_component.hpp), the ends of the module's cloud
// session, and the cloud login window WywolajURLzSSO.
//
// The component runs in this process: the password and the application certificate's
// password reach it as addresses of UTF-16 buffers of ours, wiped right after the call.
// No token, password or session parameter is written to a log, a trace or a message.
//
// Expects: the installation settings of the application certificate (below), the
// configuration group, the thread's connection for the operator card (the window).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com/com.hpp"
#include "platform/exports/types.hpp"

namespace yeb::login {

// The widths the configuration group and the operator card keep.
inline constexpr std::size_t kSsoLoginChars = 255;
inline constexpr std::size_t kSsoTokenChars = 1023;
inline constexpr std::size_t kSsoParametersChars = 1023;
inline constexpr std::size_t kSsoAddressChars = 4095;

// The installation settings of the application certificate, in database-logins.ini
// ([logins], readable by its owner only), each in the installation's cipher (AESQZClass):
inline constexpr std::string_view kSsoCertificateSetting = "sso_certificate";  // PKCS#12, DER
inline constexpr std::string_view kSsoCertificatePasswordSetting = "sso_certificate_password";
// Keeps a certificate and its password there. False, with the reason, when the
// certificate does not open with the password, the installation has no key, or its file
// cannot be written.
bool install_sso_certificate(std::string_view der, std::string_view password, std::string* why);

class SSOClientClass {
  public:
    SSOClientClass() = default;
    ~SSOClientClass();
    SSOClientClass(const SSOClientClass&) = delete;
    SSOClientClass& operator=(const SSOClientClass&) = delete;

    // 1 the component is installed (login and token kept, the certificate handed over),
    // 0 it is not.
    BYTE Init(std::string login, std::string token);
    // 1 logged in with the kept token, 0 not (no message).
    BYTE ZalogujTokenem();
    // 1 logged in, 0 refused: message 30415 with the component's reason has been shown.
    BYTE ZalogujHaslem(std::string password);
    // Takes the token and the session parameters out of a JSON answer, each by its name.
    // 0 when the answer is refused (not a JSON object, or a member too long to keep:
    // message 30415, and a session it opened is ended); 1 otherwise.
    BYTE PrzetworzOdpowiedz(std::string answer);
    // The redirection address through the session held, else `url`.
    std::string PobierzUrlPrzekierowania(std::string url);
    BYTE CzySesjaAktywna();
    // Ends the cloud session named in SSOParametrySesji; needs no Init.
    void ZamknijSesjeSSO();
    void Kill();
    std::string PobierzToken() const { return sSSOToken; }
    void UstawLogin(std::string login);

    std::string sSSOLogin;
    std::string sSSOToken;
    LONG lOle = 0;             // 1 while the component is held
    std::string eControl;      // the certificate's password, only while Init hands it over
    std::string sSessionParameters;  // escaped form; empty = none
    BYTE SesjaAktywna = 0;

  private:
    bool create_component();
    com::Instance component_;
};

// The session parameters as the configuration group keeps them: the JSON text with every
// double quote written twice; and back.
std::string escape_session_parameters(std::string_view json);
std::string unescape_session_parameters(std::string_view escaped);

// The module's cloud session ended through a fresh client object (what every end of a
// database session calls when SSOParametrySesji is not empty).
void close_cloud_session();

// The cloud session opened while the session row `id` was this module's, kept in the
// user's protected store until it is ended, so that a later start that finds the row
// stale ends it.
void remember_row_cloud_session(LONG id, std::string_view escaped);
void end_row_cloud_session(LONG id);
// The file that keeps it (tests).
std::string row_cloud_session_file(LONG id);

// The cloud login window: opens `address` through WYWOLAJURL, logged in to the cloud when
// the kept token or the operator's login and password let it. The result is WYWOLAJURL's.
BYTE WywolajURLzSSO(BYTE mode, LONG number, std::string address);

}  // namespace yeb::login

/*
 * Signs the operator in to the cloud through a COM component and keeps the token and session
 * parameters it answers with. Init hands over the login, token and certificate; either log-in
 * method then gives the component's JSON answer to PrzetworzOdpowiedz, which stores the session in
 * the object, in the configuration group and in a protected file named after the session row. The
 * stored parameters have their quotes doubled, so they are unescaped before they go back to the
 * component. ZamknijSesjeSSO ends the session named in the group, while end_row_cloud_session
 * works from the file alone. Loading the library registers both ends with the startup code.
 */
#include "procs/login/sso_client.hpp"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <filesystem>
#include <optional>

#include "platform/db/session.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/system_log.hpp"
#include "platform/os/crypto.hpp"
#include "platform/os/files.hpp"
#include "platform/os/folders.hpp"
#include "platform/store/ini.hpp"
#include "platform/store/secret.hpp"
#include "platform/text/cp1250.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "procs/startup/session_row.hpp"
#include "procs/startup/stored_logins.hpp"
#include "shared/configuration_group.hpp"
#include "shared/sso_component.hpp"

namespace yeb::login {

namespace {

using Group = shared::Grupa_konfiguracji;
using json = nlohmann::ordered_json;  // the members keep the order the cloud sent them in

constexpr ULONG kSsoWarning = 30415;

void log_line(std::string_view text) { msg::system_log().DOPISZ(text, 1); }

// The address travels as a plain integer, so nothing keeps the buffer alive: the caller must hold
// it until the component's call has returned.
long long address_of(const void* p) { return static_cast<long long>(reinterpret_cast<std::uintptr_t>(p)); }

// A NUL-ended UTF-16 copy of a text of ours (a text that is not UTF-8 is the callers'
// windows-1250), for the component's "Mem" methods. The caller wipes it after the call.
std::u16string utf16(std::string_view text) {
    std::string utf8 = text::is_utf8(text) ? std::string(text) : text::cp1250_to_utf8(text);
    std::u16string out;
    // One unit per byte is enough, since four UTF-8 bytes give at most two UTF-16 units. Without
    // the reserve a growing string would leave unwiped pieces of a password in freed memory.
    out.reserve(utf8.size() + 1);
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = text::next_char(utf8, i);
        if (c >= 0x10000) {
            // A surrogate pair. U+1F600 less 0x10000 is 0xF600: the upper ten bits 0x3D give D83D,
            // the lower ten 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    os::wipe(utf8);
    return out;
}

void wipe(std::u16string& s) {
    // The overwrite comes first, while the size still covers the characters; clear alone would
    // just set the length to zero.
    os::cleanse(s);
    s.clear();
}

std::string clipped(std::string_view s) { return std::string(text::clip(s)); }

// The application certificate and its password from the installation settings; empty when
// the installation has none (or its file is open to others).
std::string installation_value(std::string_view key) {
    auto protected_form = startup::installation_secret(key);
    if (!protected_form || protected_form->empty()) return {};
    return startup::AESQZClass().ODSZYFRUJ(*protected_form);
}

// The component's text answer; empty when the call failed.
std::string text_answer(com::Instance& c, std::string_view method, std::initializer_list<com::Variant> args) {
    // A missing component, a failed call and a blank reply all look alike to the callers: an empty
    // text.
    if (!c) return {};
    com::Variant v = c.call(method, args);
    if (com::CCCATCH()) return {};
    return v.as_string();
}

void warn(std::string_view text) { msg::YEBERR(kSsoWarning, text); }

std::string row_key(LONG id) {
    // Row numbers can repeat between databases, so the source is hashed along with the id. The
    // newline keeps source "a1" with row 2 apart from source "a" with row 12.
    const auto d = os::sha256(db::main_source() + "\n" + std::to_string(id));
    return os::to_hex(os::ByteView(d.data(), d.size()));
}

}  // namespace

// --- the escaped form ------------------------------------------------------------------

std::string escape_session_parameters(std::string_view json_text) {
    std::string out;
    out.reserve(json_text.size() + 16);
    for (char c : json_text) {
        // {"a":1} becomes {""a"":1}, nine characters for seven. The width limit is checked on this
        // longer form.
        out += c;
        if (c == '"') out += '"';
    }
    return out;
}

std::string unescape_session_parameters(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        out += escaped[i];
        // Skips the second quote of a pair, so four quotes give two, while a lone quote, also one
        // at the very end, is kept as it is.
        if (escaped[i] == '"' && i + 1 < escaped.size() && escaped[i + 1] == '"') ++i;
    }
    return out;
}

// --- SSOClientClass --------------------------------------------------------------------

SSOClientClass::~SSOClientClass() {
    Kill();
    os::wipe(sSSOToken);
    os::wipe(eControl);
    os::wipe(sSessionParameters);
}

bool SSOClientClass::create_component() {
    component_ = com::CCCREATEINSTANCE(sso_component::kProgId, sso_component::kInterface);
    com::CCCATCH();
    lOle = component_ ? 1 : 0;
    return static_cast<bool>(component_);
}

BYTE SSOClientClass::Init(std::string login, std::string token) {
    std::string certificate = installation_value(kSsoCertificateSetting);
    eControl = installation_value(kSsoCertificatePasswordSetting);
    BYTE result = 0;
    // A created object is not enough, it must also answer GetVersion. Otherwise the login and
    // token are not taken over, and ZalogujTokenem has nothing to work with on a new object.
    if (create_component() && !text_answer(component_, "GetVersion", {}).empty()) {
        sSSOLogin = text::cut(clipped(login), kSsoLoginChars);
        sSSOToken = text::cut(clipped(token), kSsoTokenChars);
        if (certificate.empty()) {
            log_line("Logowanie jednokrotne: instalacja nie ma certyfikatu aplikacji");
        } else {
            std::u16string password = utf16(eControl);
            // DER bytes may contain zeros, so the certificate goes with its length; the password
            // is NUL-ended. An error of this call is consumed below and does not change the result
            // of Init.
            component_.call("AddRawAppCertificateMem", {address_of(certificate.data()),
                                                        static_cast<long long>(certificate.size()),
                                                        address_of(password.c_str())});
            com::CCCATCH();
            wipe(password);
        }
        result = 1;
    }
    os::wipe(certificate);
    os::wipe(eControl);
    os::wipe(login);
    os::wipe(token);
    return result;
}

BYTE SSOClientClass::ZalogujTokenem() {
    if (sSSOLogin.empty() || sSSOToken.empty()) return 0;
    std::string pre = text_answer(component_, "PreAuthenticateFromToken", {sSSOLogin, sSSOToken});
    if (pre.empty() || text::char_count(pre) > kSsoTokenChars) {
        os::wipe(pre);
        return 0;
    }
    std::string answer = text_answer(component_, "AuthenticateFromTokenJSON", {sSSOToken, pre});
    os::wipe(sSSOToken);
    // The pre-authentication text replaces the kept token even when the second step answered
    // nothing. A token member in the answer then replaces it in turn.
    sSSOToken = std::move(pre);
    // Must be tested here: PrzetworzOdpowiedz returns 1 for a blank answer, so a failed call would
    // pass for a log-in.
    if (text::clip(answer).empty()) return 0;
    return PrzetworzOdpowiedz(std::move(answer));
}

BYTE SSOClientClass::ZalogujHaslem(std::string password) {
    std::u16string wide = utf16(text::clip(password));
    os::wipe(password);
    std::string answer;
    if (component_)
        answer = text_answer(component_, "AuthenticateJSONMem", {sSSOLogin, address_of(wide.c_str())});
    wipe(wide);
    if (!text::clip(answer).empty()) return PrzetworzOdpowiedz(std::move(answer));
    std::string why = text_answer(component_, "GetLastErrorMessage", {});
    // Tested before the blank reason, because without a component the reason is blank too and the
    // message would blame a silent service.
    if (!component_) why = "Usługa logowania jednokrotnego nie jest zainstalowana na tym komputerze.";
    else if (text::clip(why).empty()) why = "Usługa logowania jednokrotnego nie podała przyczyny odmowy.";
    warn(text::cut(why, 1999));
    return 0;
}

BYTE SSOClientClass::PrzetworzOdpowiedz(std::string answer) {
    // Wipes the answer, which may hold the token, on each return below and also when a call
    // throws.
    struct Wipe {
        std::string& s;
        ~Wipe() { os::wipe(s); }
    } wipe_answer{answer};
    if (text::clip(answer).empty()) return 1;
    // Parsing without exceptions: malformed text gives a discarded value, which is not an object
    // and so falls into the refusal below.
    json j = json::parse(answer, nullptr, false);
    if (!j.is_object()) {
        warn("Odpowiedź usługi logowania jednokrotnego jest nieczytelna.");
        return 0;
    }
    std::optional<std::string> token, parameters, raw;
    if (auto t = j.find(std::string(sso_component::kTokenMember)); t != j.end() && t->is_string() &&
                                                                   !t->get_ref<const std::string&>().empty())
        token = t->get<std::string>();
    if (auto p = j.find(std::string(sso_component::kSessionMember)); p != j.end() && p->is_object()) {
        // raw is the form the component takes, parameters the form the group keeps. A text of 1000
        // characters with 30 quotes among them counts as 1030 and is over the limit of 1023.
        raw = p->dump();
        parameters = escape_session_parameters(*raw);
    }
    j = nullptr;
    // An answer without a session member leaves this object with no session, even if it held one
    // before.
    sSessionParameters.clear();
    // A cut token or cut parameters no longer name anything in the cloud: never kept.
    const bool token_too_long = token && text::char_count(*token) > kSsoTokenChars;
    const bool parameters_too_long = parameters && text::char_count(*parameters) > kSsoParametersChars;
    if (token_too_long || parameters_too_long) {
        // The answer has already opened a session. Its parameters are about to be dropped, and
        // nothing could name it afterwards, so it is ended now, even when just the token is too
        // long.
        if (raw && component_) {
            component_.call("KillSessionJSON", {*raw});
            com::CCCATCH();
        }
        warn(parameters_too_long
                 ? "Parametry sesji w chmurze są za długie (" + std::to_string(text::char_count(*parameters)) +
                       " znaków, najwięcej " + std::to_string(kSsoParametersChars) +
                       ").|Sesja w chmurze została zakończona."
                 : "Token logowania z chmury jest za długi (najwięcej " + std::to_string(kSsoTokenChars) +
                       " znaków).|Sesja w chmurze została zakończona.");
        for (auto* s : {&token, &parameters, &raw})
            if (*s) os::wipe(**s);
        return 0;
    }
    if (token) {
        os::wipe(sSSOToken);
        sSSOToken = std::move(*token);
    }
    if (parameters) {
        sSessionParameters = *parameters;
        LONG row = 0;
        // The row number is read in the same update that stores the parameters, so the file
        // written afterwards is named after the row they belong to.
        Group::update([&](Group& g) {
            g.SSOParametrySesji = *parameters;
            row = g.SesjaId;
        });
        remember_row_cloud_session(row, *parameters);
        os::wipe(*parameters);
        os::wipe(*raw);
    }
    return 1;
}

std::string SSOClientClass::PobierzUrlPrzekierowania(std::string url) {
    if (sSessionParameters.empty()) return url;
    std::string params = unescape_session_parameters(sSessionParameters);
    std::string answer = text_answer(component_, "GetRedirectionUrlJSON", {params, clipped(url)});
    os::wipe(params);
    // A cut address would lead nowhere: the plain one is opened instead.
    if (text::clip(answer).empty() || text::char_count(answer) > kSsoAddressChars) return url;
    return answer;
}

BYTE SSOClientClass::CzySesjaAktywna() {
    // Judged by this object's own parameters; neither the group nor the component is asked.
    SesjaAktywna = sSessionParameters.empty() ? 0 : 1;
    return SesjaAktywna;
}

void SSOClientClass::ZamknijSesjeSSO() {
    std::string escaped;
    LONG row = 0;
    // Read from the group and not from the object, so a fresh client can end a session that
    // another one opened.
    Group::read([&](const Group& g) {
        escaped = g.SSOParametrySesji.str();
        row = g.SesjaId;
    });
    if (escaped.empty()) return;
    // A component created just for this call is released at the end; one the caller already held
    // stays with the object.
    const bool own = !component_;
    if (own) create_component();
    std::string params = unescape_session_parameters(escaped);
    if (component_) {
        component_.call("KillSessionJSON", {params});
        com::CCCATCH();
    }
    os::wipe(params);
    os::wipe(escaped);
    // Done even when the component is missing or the call failed: the session is forgotten after
    // one attempt.
    Group::update([](Group& g) { g.SSOParametrySesji.clear(); });
    os::wipe(sSessionParameters);
    // The session is over: a later start has nothing to end for the row.
    std::error_code ec;
    std::filesystem::remove(row_cloud_session_file(row), ec);
    if (own) Kill();
}

void SSOClientClass::Kill() {
    // Runs repeatedly on one object, since callers use Kill explicitly and the destructor calls it
    // again.
    component_.release();
    lOle = 0;
}

void SSOClientClass::UstawLogin(std::string login) { sSSOLogin = text::cut(clipped(login), kSsoLoginChars); }

// --- the installation's certificate ----------------------------------------------------

bool install_sso_certificate(std::string_view der, std::string_view password, std::string* why) {
    auto fail = [&](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    if (!os::pkcs12_opens(os::as_bytes(der), password))
        return fail("the certificate is not a PKCS#12 container, or does not open with this password");
    startup::AESQZClass aes;
    std::string certificate = aes.SZYFRUJ(der), secret = aes.SZYFRUJ(password);
    // Both values are encrypted and checked before the first write, so a missing key leaves the
    // settings file as it was.
    if (certificate.empty() || secret.empty())
        return fail("the installation has no key (" + startup::installation_settings_file() + ", [logins] key)");
    const std::string file = startup::installation_settings_file();
    try {
        store::write_ini(file, "logins", kSsoCertificateSetting, certificate);
        store::write_ini(file, "logins", kSsoCertificatePasswordSetting, secret);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    ::chmod(file.c_str(), 0600);
    return true;
}

// --- the ends of a cloud session --------------------------------------------------------

void close_cloud_session() {
    SSOClientClass c;
    c.ZamknijSesjeSSO();
    c.Kill();
}

std::string row_cloud_session_file(LONG id) {
    return os::join_path(os::join_path(os::user_data_folder(), "sso-sessions"), row_key(id));
}

void remember_row_cloud_session(LONG id, std::string_view escaped) {
    if (id == 0) return;
    // The log-in has already succeeded by now, so a failure to keep the record is logged and goes
    // no further.
    try {
        const std::string folder = os::join_path(os::ensure_user_data_folder(), "sso-sessions");
        os::ensure_folder(folder);
        const os::Bytes blob = store::protect(os::as_bytes(escaped));
        os::write_file_atomic(row_cloud_session_file(id), os::to_string(blob));
    } catch (const std::exception&) {
        log_line("Logowanie jednokrotne: sesji w chmurze nie zapisano dla sesji modułu");
    }
}

void end_row_cloud_session(LONG id) {
    const std::string file = row_cloud_session_file(id);
    auto blob = os::read_file(file);
    if (!blob) return;
    std::error_code ec;
    // Removed before it is decrypted, so an unreadable record is not met again at the next start.
    std::filesystem::remove(file, ec);
    std::optional<os::Bytes> plain;
    try {
        plain = store::unprotect(os::as_bytes(*blob));
    } catch (const std::exception&) {
    }
    if (!plain) {
        log_line("Logowanie jednokrotne: zapis sesji w chmurze jest nieczytelny");
        return;
    }
    std::string params = unescape_session_parameters(os::to_string(*plain));
    os::cleanse(*plain);
    com::Instance component = com::CCCREATEINSTANCE(sso_component::kProgId, sso_component::kInterface);
    if (component) component.call("KillSessionJSON", {params});
    com::CCCATCH();
    os::wipe(params);
}

namespace {

// The ends of the session row call these when the library is loaded.
const bool g_installed = [] {
    // The constant exists for its initialiser, which runs these registrations as the library
    // loads.
    startup::set_sso_session_end(&close_cloud_session);
    startup::set_sso_session_end_of_row(&end_row_cloud_session);
    return true;
}();

}  // namespace

}  // namespace yeb::login

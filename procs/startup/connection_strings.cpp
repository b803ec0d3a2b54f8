#include "procs/startup/connection_strings.hpp"

#include <mutex>
#include <tuple>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "procs/exports.hpp"
#include "procs/startup/connection_strings_text.hpp"
#include "procs/startup/stored_logins.hpp"
#include "procs/startup/thread_connection.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::startup {

namespace ct = conntext;

namespace {

struct Texts {
    std::mutex mu;
    ConnectionText dsn2, dsn3, global, konfig;
};
Texts& texts() {
    static Texts t;
    return t;
}

struct ThreadTexts {
    ConnectionText dsn1;
};
ThreadTexts& thread_texts() { return rt::context().slot<ThreadTexts>(); }

// Cut at `width` characters; `whole` becomes false when something was lost.
ConnectionText cut_to(std::string_view s, std::size_t width, bool whole = true) {
    if (text::char_count(s) <= width) return {std::string(s), whole};
    return {text::cut(s, width), false};
}

std::string options_text(const ct::SourceText& src, std::string_view login, std::string_view password) {
    return "SERVER=" + ct::escape_value(src.server) + ";DATABASE=" + ct::escape_value(src.database) +
           ";TRUSTED_CONNECTION=No;UID=" + ct::escape_value(login) + ";PWD=" + ct::brace_value(password) + ";";
}

// The DSN into its copies, Serwer and Baza, and the two ADO strings taken from it.
void spread(const std::string& built) {
    ConnectionText dsn = cut_to(built, kDsnWidth);
    ConnectionText dsn1 = cut_to(ct::rtrim(built), kDsnWidth);
    std::string server, database;
    ct::Options opts;
    if (ct::parse_options(dsn1.text, opts)) {
        server = ct::option(opts, "SERVER").value_or("");
        database = ct::option(opts, "DATABASE").value_or("");
    }
    shared::Grupa_konfiguracji::update([&](shared::Grupa_konfiguracji& g) {
        g.PolaczenieBazy.DSNZbudowany = built;
        g.PolaczenieBazy.DSN = built;
        g.PolaczenieBazy.Serwer = server;
        g.PolaczenieBazy.Baza = database;
    });
    thread_texts().dsn1 = dsn1;

    std::string upper = ct::upper_ascii(dsn.text);
    auto at = upper.find("SERVER");
    std::string_view from = dsn.text;
    from = at != std::string::npos ? from.substr(at) : (from.size() > 3 ? from.substr(3) : std::string_view{});
    ConnectionText ado = cut_to(from, kAdoWidth, dsn.whole);
    std::lock_guard l(texts().mu);
    auto& t = texts();
    os::wipe(t.dsn2.text);
    os::wipe(t.dsn3.text);
    os::wipe(t.global.text);
    os::wipe(t.konfig.text);
    t.dsn2 = dsn;
    t.dsn3 = dsn;
    t.global = ado;
    t.konfig = ado;
}

void finish_ado(const ConnectionText& global, LONG thread) {
    ConnectionText g = cut_to(std::string(kDriverPrefix) + global.text, kAdoWidth, global.whole);
    ConnectionText k = cut_to(std::string(kDriverPrefix) + g.text, kAdoWidth, g.whole);
    ConnectionText gs = with_suffix(g.text, thread, kAdoWidth);
    gs.whole = gs.whole && g.whole;
    ConnectionText ks = with_suffix(k.text, thread, kAdoWidth);
    ks.whole = ks.whole && k.whole;
    os::wipe(g.text);
    os::wipe(k.text);
    std::lock_guard l(texts().mu);
    os::wipe(texts().global.text);
    os::wipe(texts().konfig.text);
    texts().global = std::move(gs);
    texts().konfig = std::move(ks);
}

}  // namespace

ConnectionText Connect_DSN2() {
    std::lock_guard l(texts().mu);
    return texts().dsn2;
}
ConnectionText Connect_DSN3() {
    std::lock_guard l(texts().mu);
    return texts().dsn3;
}
ConnectionText CONNECT_DSN1_THR() { return thread_texts().dsn1; }
ConnectionText GlobalADOConnectString() {
    std::lock_guard l(texts().mu);
    return texts().global;
}
ConnectionText KonfiguracjaADOConnectString() {
    std::lock_guard l(texts().mu);
    return texts().konfig;
}
void set_global_ado_connect_string(ConnectionText t) {
    std::lock_guard l(texts().mu);
    os::wipe(texts().global.text);
    texts().global = std::move(t);
}
void set_connect_dsn1_thr(ConnectionText t) { thread_texts().dsn1 = std::move(t); }

std::string application_name_suffix(LONG thread) {
    auto [sesja, ident, numer] = shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) {
        return std::tuple(g.SesjaId, std::string(ct::rtrim(g.OperatorIdent.str())), g.OperatorGID.GIDNumer);
    });
    std::string name = std::string(kApplicationName) + ":" + std::to_string(thread) + ":" +
                       std::to_string(rt::G_KALVORSPID.load()) + ":" + std::to_string(sesja) + ":" +
                       ident + ":" + std::to_string(numer);
    return std::string(kApplicationNameMarker) + ct::escape_value(name);
}

ConnectionText with_suffix(std::string_view text, LONG thread, std::size_t width) {
    return cut_to(std::string(ct::rtrim(text)) + application_name_suffix(thread), width);
}

void SETCONNECTIONSTR(std::optional<std::string> login_arg, std::optional<std::string> password_arg) {
    std::string login(ct::rtrim(text::cut(login_arg.value_or(""), 50)));
    std::string password(ct::rtrim(text::cut(password_arg.value_or(""), 50)));
    if (login_arg) os::wipe(*login_arg);
    if (password_arg) os::wipe(*password_arg);

    const std::string zrodlo = shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return g.PolaczenieBazy.Zrodlo.str(); });
    const ct::SourceText src = ct::parse_source_text(zrodlo);
    const LONG thread = rt::thread_number();

    std::string built;
    bool stored = false;
    CString ado_login, ado_password;
    if (src.valid) {
        if (src.trusted) {
            built = ",,,,SERVER=" + ct::escape_value(src.server) + ";DATABASE=" +
                    ct::escape_value(src.database) + ";TRUSTED_CONNECTION=Yes;";
            // The registered entry's role: no password, the server trusts the login.
            if (!src.user.empty()) built += "UID=" + ct::escape_value(src.user) + ";";
        } else if (!login.empty()) {
            built = ",,,," + options_text(src, login, password);
        } else {
            // The bootstrap login reads the stored logins; it never stays in a text.
            auto boot = bootstrap_login();
            bool read = false;
            if (boot) {
                // Only the string of the read holds it, and only until the DSN is spread.
                std::string first = options_text(src, boot->login, boot->password);
                ConnectionText from_server = cut_to(first, kAdoWidth);
                set_global_ado_connect_string(
                    cut_to(std::string(kDriverPrefix) + from_server.text, kAdoWidth, from_server.whole));
                os::wipe(first);
                os::wipe(from_server.text);
                read = ODANELOGOWANIA().POBIERZDANEZBAZY() != 0;
            }
            if (!read) {
                built.clear();  // the connection fails: no usable text is left
            } else {
                CString basic_login, basic_password;
                ODANELOGOWANIA().PODAJDANEPODSTAWOWE(basic_login, basic_password);
                ODANELOGOWANIA().PODAJDANEADO(ado_login, ado_password);
                built = ",,,," + options_text(src, basic_login, basic_password);
                os::wipe(basic_login);
                os::wipe(basic_password);
                stored = true;
            }
        }
    }
    os::wipe(password);

    spread(built);
    os::wipe(built);

    // The ADO string gets the ADO pair in place of the basic one (on a 200-character copy).
    ConnectionText global = GlobalADOConnectString();
    ConnectionText work = cut_to(global.text, 200, global.whole);
    if (stored && work.whole) {
        os::wipe(work.text);
        work = cut_to(options_text(src, ado_login, ado_password), 200);
    }
    os::wipe(global.text);
    os::wipe(ado_login);
    os::wipe(ado_password);
    finish_ado(cut_to(work.text, kAdoWidth, work.whole), thread);
    os::wipe(work.text);

    // The thread works on a connection from the new texts from now on (its own connection
    // made again from the main ADO string, else the tables' from the owner text); with no
    // usable text the thread keeps none from the old ones.
    const bool main = is_main_thread();
    bool ok = has_own_connection() ? reopen_thread_connection() == 0 : open_file_driver_connection(main);
    if (!ok) {
        if (main) db::close_main();
        else db::close_thread();
        forget_thread_connection();
    }
}

LONG POBIERZSERWERBAZANT_MSSQL(std::string& server, std::string& database, BYTE& trusted, LONG* port) {
    const std::string dsn = shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return g.PolaczenieBazy.DSN.str(); });
    if (dsn.empty()) return 0;
    ct::Options opts;
    ct::parse_options(dsn, opts);  // what could be read before a fault counts
    if (auto v = ct::option(opts, "SERVER")) server = *v;
    if (auto v = ct::option(opts, "DATABASE")) database = *v;
    if (auto v = ct::option(opts, "TRUSTED_CONNECTION")) trusted = ct::upper_ascii(*v) == "YES" ? 1 : 0;
    if (port != nullptr) {
        if (auto v = ct::option(opts, "PORT")) {
            LONG n = 0;
            for (char c : *v) {
                if (c < '0' || c > '9') break;
                n = n * 10 + (c - '0');
            }
            *port = n;
        }
    }
    return 1;
}

bool engine_connection(const ConnectionText& t, EngineConnection& out, std::string* why) {
    out = {};
    if (!t.whole) {
        if (why) *why = "tekst połączenia jest za długi";
        return false;
    }
    ct::Options opts;
    if (!ct::parse_options(t.text, opts)) {
        if (why) *why = "tekst połączenia jest nieczytelny";
        return false;
    }
    ct::EngineTarget target;
    std::string reason;
    if (!ct::engine_target(opts, target, &reason)) {
        if (why) *why = "w tekście połączenia brak serwera lub bazy";
        return false;
    }
    out.source = ct::engine_source(target);
    if (!target.application_name.empty()) out.options.application_name = target.application_name;
    os::wipe(target.password);
    for (auto& [k, v] : opts) os::wipe(v);
    return true;
}

bool open_file_driver_connection(bool main_thread) {
    EngineConnection c;
    std::string why;
    if (!engine_connection(CONNECT_DSN1_THR(), c, &why)) {
        db::set_driver_error(db::DriverError{"08001", why}, false);
        return false;
    }
    carry_session_settings(c.options, false);
    bool ok = main_thread ? db::open_main(c.source, c.options) : db::open_thread(c.source, c.options);
    os::wipe(c.source);
    if (!ok) return false;
    if (!set_application_role(&why)) {
        msg::OGE().THROW(1219, "Nie udało się ustawić roli aplikacji: " + why);
        if (main_thread) db::close_main();
        else db::close_thread();
        db::set_driver_error(db::DriverError{"08001", "application role: " + why}, false);
        return false;
    }
    return true;
}

namespace {
void set_connection_str_export(std::optional<std::string> login, std::optional<std::string> password) {
    SETCONNECTIONSTR(std::move(login), std::move(password));
}
}  // namespace

}  // namespace yeb::startup

YEB_PROC_EXPORT("SETCONNECTIONSTR@FOSBOSB", yeb::startup::set_connection_str_export)
YEB_PROC_EXPORT("POBIERZSERWERBAZANT_MSSQL@FRSBRSBRUCPL", yeb::startup::POBIERZSERWERBAZANT_MSSQL)

/*
 * Runs the module's start from the first window to a usable configuration. INICJALIZUJ_SYSTEM
 * loads the messages, shows the splash, logs the operator in, opens the tables, compares clocks
 * with the server, loads the configuration and checks the centre; a step that fails ends the start
 * with a non-zero code. The order matters: messages must be loaded before one is shown, and the
 * configuration target must be in place before the loaders deliver through it. The results live in
 * the shared configuration group.
 */
#include "procs/startup/system_init.hpp"

#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/db/dialect.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/ext/tools.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/crypto.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/window.hpp"
#include "procs/exports.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/error_record.hpp"
#include "procs/startup/fiscal_handoff.hpp"
#include "procs/startup/login_driver.hpp"
#include "procs/startup/message_catalogue.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::startup {
namespace {

using Group = shared::Grupa_konfiguracji;

constexpr int kSplashWidth = 252;
// In seconds, so two hours; a difference of exactly 7200 still passes.
constexpr LONG kClockTolerance = 7200;
// An application of this RodzajAplikacji is shown the centre messages but goes on, where others
// leave.
constexpr LONG kNoCentreNeeded = 128;

// Guards g_logout, which is set and read in different calls.
std::mutex g_mu;
std::function<void(LONG)> g_logout;

// Used when no log-out was installed. The argument is ignored; the operator and both centre
// numbers are cleared in one update.
void default_logout(LONG) {
    Group::update([](Group& g) {
        g.clear_operator_block();
        g.CentrumId = 0;
        g.CentrumPowiazaneId = 0;
    });
}

// Connects the configuration loaders to the configuration group: they ask for the operator through
// operator_gid and hand over what they read through apply.
void install_configuration_target() {
    ext::ConfigurationTarget t;
    t.operator_gid = [](SHORT& type, LONG& number) {
        Group::read([&](const Group& g) {
            type = g.OperatorGID.GIDTyp;
            number = g.OperatorGID.GIDNumer;
        });
    };
    t.apply = [](const ext::LoadedConfiguration& c) {
        Group::update([&](Group& g) {
            g.SchematNumeracji = c.numbering_scheme;
            g.ProbyPoZakleszczeniu = c.deadlock_retries;
            g.WersjonowanieRabatow = c.discount_versioning;
            // A loaded centre of 0 leaves the group's present centre and companion as they are;
            // the other settings are overwritten regardless.
            if (c.centre != 0) {
                g.CentrumId = c.centre;
                g.CentrumPowiazaneId = c.centre_companion;
            }
        });
    };
    ext::set_configuration_target(std::move(t));
}

// The text a caller's buffer holds, and writing one back (cut to fit, zero-terminated).
std::string read_ref(const shared::TextRef& r) { return r.text(); }

// Keeps one byte for the terminator and cuts between characters. With length 5 and "zażółć" the
// offsets run 1, 2, 4, 6; 6 is over the 4 allowed, so "zaż" is written in 4 bytes. A null address
// or a length of 0 or less writes nothing.
void write_ref(shared::TextRef& r, const std::string& s) {
    if (r.address == nullptr || r.length <= 0) return;
    const std::size_t cap = static_cast<std::size_t>(r.length) - 1;
    std::size_t n = 0;
    for (std::size_t chars = 1; chars <= s.size(); ++chars) {
        std::size_t next = text::byte_offset(s, chars);
        // An offset that no longer moves means the text has run out.
        if (next > cap || next == n) break;
        n = next;
    }
    std::memcpy(r.address, s.data(), n);
    // Zeroes the whole rest of the buffer and not just one byte, so no tail of a longer earlier
    // text, such as a password, stays behind.
    std::memset(r.address + n, 0, static_cast<std::size_t>(r.length) - n);
}

// Splits at single blanks; empty words are dropped.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ' ') {
            if (!cur.empty()) out.push_back(text::cut(cur, 255));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(text::cut(cur, 255));
    return out;
}

// The first word goes to caption "2", the others to "3", each followed by a blank: "Administrator
// oddziałów" gives "Administrator" and "oddziałów ". That last blank counts in the width the
// caller works out.
void name_on_splash(ui::Window& w, const std::string& name) {
    auto ws = words(name);  // the translator keeps the system's own Polish texts
    if (ws.empty()) return;
    w["2"].text = ws[0];
    if (ws.size() > 1) {
        std::string rest;
        for (std::size_t i = 1; i < ws.size(); ++i) rest += ws[i] + " ";
        w["3"].text = text::cut(rest, 511);
    }
}

void business_intelligence(ui::Window& w) {
    w["2"].text = "Business";
    w["3"].text = "Intelligence";
}

// False when the right alignment is switched off.
bool name_by_number(ui::Window& w, SHORT n) {
    // The caller has emptied captions "2" and "3", so an unlisted number shows no name and keeps
    // the alignment, while -2 shows none and turns it off.
    switch (n) {
        case 1: name_on_splash(w, "Sprzedaż"); break;
        case 2: name_on_splash(w, "Import"); break;
        case 3: name_on_splash(w, "Zamówienia"); break;
        case 4: case 12: name_on_splash(w, "Produkcja"); break;
        case 5: name_on_splash(w, "Księgowość"); break;
        case 6: name_on_splash(w, "Środki trwałe"); break;
        case 7: case 8: name_on_splash(w, "Serwis"); break;
        case 9: business_intelligence(w); break;
        case 10: name_on_splash(w, "Administrator oddziałów"); break;
        case 11: name_on_splash(w, "Administrator"); break;
        case -2: return false;
        default: break;
    }
    return true;
}

// The comparison is exact, including case; an identifier not listed here is shown as its own name.
void name_by_application(ui::Window& w, const std::string& app) {
    if (app == "Controlling") business_intelligence(w);
    else if (app == "Kompletacja" || app == "Produkcja") name_on_splash(w, "Produkcja");
    else if (app == "QZWork") name_on_splash(w, "QZ Work");
    else name_on_splash(w, app);
}

bool clock_query(LONG& out) { return server_timestamp(out); }

// Leaves with 1 on a cancel; otherwise the start goes on.
bool check_server_clock() {
    // A server time that cannot be read does not stop the start. With the server three hours ahead
    // the difference is 10800, over the tolerance, so the user is asked: cancel ends the start,
    // yes moves the clock, another answer changes nothing.
    LONG server = 0;
    if (!clock_query(server)) return true;
    const LONG here = time::TIMESTAMP();
    // Widened before subtracting, so stamps far apart cannot overflow; the absolute value then
    // holds for either clock being ahead.
    const std::int64_t diff = static_cast<std::int64_t>(server) - here;
    if ((diff < 0 ? -diff : diff) <= kClockTolerance) return true;
    const LONG answer = msg::YEBERR(30445, time::TSFORMAT(server), time::TSFORMAT(here));
    if (answer == msg::CANCEL) return false;
    if (answer != msg::YES) return true;
    // Asked again because the question may have stood open for a while, which makes the first
    // reading old.
    if (!clock_query(server)) {
        msg::YEBERR(2861, "Ustawienie czasu nie powiodło się. " + db::FERROR());
        return true;
    }
    // The application's clock moves; the machine's stays as it is.
    time::SETTODAY(time::TSDATE(server));
    time::SETCLOCK(time::TSCLOCK(server));
    time::SETSYSTEMDATE(time::TSDATE(server));
    return true;
}

}  // namespace

// Passing an empty function brings default_logout back.
void set_operator_logout(std::function<void(LONG)> f) {
    std::lock_guard l(g_mu);
    g_logout = std::move(f);
}

// On false `out` is left untouched, whether there was no connection or the query failed.
bool server_timestamp(LONG& out) {
    db::Lease l;
    if (!l) return false;
    std::int32_t utc = 0;
    if (db::EXECSQL_LONG("SELECT " + l->dialect().server_utc_seconds(), utc) != 0) return false;
    // 1990-01-01 00:00 local: the stamp is the UTC moment moved into local time.
    const std::time_t t = static_cast<std::time_t>(utc);
    // tm_gmtoff is this machine's offset at that very moment, summer time included, which makes
    // the stamp comparable with the local one. One day after the start of 1990 in UTC, at an
    // offset of 3600, gives 86400 + 3600 = 90000.
    std::tm local{};
    localtime_r(&t, &local);
    constexpr std::int64_t k1990 = 631152000;  // 1990-01-01 as seconds since 1970
    out = static_cast<LONG>(static_cast<std::int64_t>(utc) + local.tm_gmtoff - k1990);
    return true;
}

// Builds the controls with placeholder texts; PokazWinieteStartowa fills in the real ones before
// the window opens. Without windows the splash is built but not opened.
void prepare_splash(ui::Window& w) {
    w.set_property("Nazwa", "P95$WINDOW");
    auto& pic = w.add(ui::ControlKind::Image, "1");
    pic.image = "winpustaQZ.bmp";
    pic.width = kSplashWidth;
    for (const char* n : {"2", "3", "4"}) {
        auto& c = w.add(ui::ControlKind::Prompt, n);
        c.font = ui::Font{"Tahoma", std::string(n) == "4" ? 12 : 16, 0};
        c.colours.text = 0xFFFFFF;
    }
    w["2"].text = "Business";
    w["3"].text = "Intelligence";
    w["4"].text = "Wersja nn.n";
}

// A winieta of 0 takes the name from the application identifier, any other value from the number.
// The result tells the caller whether to right-align the captions.
bool PokazWinieteStartowa(ui::Window& w, SHORT winieta) {
    ProgramVersion v = POBIERZWERSJEPROGRAMU();
    w["4"].text = "Wersja " + std::string(text::clip(text::cut(v.major, 7)));
    w["2"].text.clear();
    w["3"].text.clear();
    if (winieta != 0) return name_by_number(w, winieta);
    name_by_application(w, rt::APPLICATIONID.get());
    return true;
}

// Returns 0 when the module may run, the log-in's own code when that is not 0, -9 when a centre is
// needed and missing, and 1 for the other refusals. The caller's text buffers are filled from the
// log-in even when it fails.
LONG INICJALIZUJ_SYSTEM(shared::T_G_INICJALIZUJSYSTEMPARAMS& params) {
    ui::Window splash("", "P95$WINDOW");
    prepare_splash(splash);
    frame::ProcedureFrame f("Inicjalizuj_system");
    // A refused frame must not tell the host that the module may run.
    if (!f) return 1;
    // The plain values are read from the normalised copy, the texts through params, since the
    // answers go back into the caller's buffers.
    const shared::T_G_INICJALIZUJSYSTEMPARAMS p = shared::normalised(params);
    const bool windowless = Group::read([](const Group& g) { return g.TrybBezOkien != 0; });
    bool splash_open = false;
    // Every return below goes through here, so the frame is closed and the splash too if it was
    // opened; a new exit must do the same.
    auto leave = [&](LONG rc) {
        f.close();
        if (splash_open) splash.close();
        return rc;
    };

    ZaladujDefinicjeKomunikatow();
    // From here on every message shown is recorded for the administrator.
    install_error_record_hook();
    install_configuration_target();
    ext::SPRAWDZWERSJEMODULOW();
    ext::WCZYTAJKONFIGURACJEKOMPUTERA();

    if (!windowless) {
        if (PokazWinieteStartowa(splash, p._LWINIETA)) {
            for (const char* n : {"2", "3", "4"}) {
                auto& c = splash[n];
                // The width is estimated at 4 units a character to push the text to the right
                // edge: "Import" gets 24 and starts at 252 - 24 = 228.
                c.width = static_cast<int>(text::char_count(c.text)) * 4;
                c.x = kSplashWidth - c.width;
            }
        }
        splash.open();
        splash_open = true;
    }

    std::string baza = read_ref(params.BAZA_), op = read_ref(params.OPERIDENT_),
                haslo = read_ref(params.HASLO_);
    LoginBuffers b;
    b.baza = &baza;
    b.op = &op;
    b.haslo = &haslo;
    auto size_of = [](const shared::TextRef& r) {
        // One byte less than the buffer, leaving room for the terminator write_ref adds; an absent
        // buffer counts as 0.
        return r.length > 0 ? static_cast<std::size_t>(r.length) - 1 : std::size_t{0};
    };
    b.baza_size = size_of(params.BAZA_);
    b.op_size = size_of(params.OPERIDENT_);
    b.haslo_size = size_of(params.HASLO_);
    const LONG login = Obsluga_logowania(b, p._TRYBAS, p._LUTWORZWLASNASESJE, p._LTRYBWSADOWY);
    write_ref(params.BAZA_, baza);
    write_ref(params.OPERIDENT_, op);
    write_ref(params.HASLO_, haslo);
    os::cleanse(haslo);
    if (login != 0) return leave(login);

    if (db::CHECKOPEN(rt::LOKALNY_KATALOG.get(), db::thread_table<dict::SystemYebRec>()) != 0 ||
        !db::open_tables<dict::KonfigRec, dict::NazwyRec, dict::OpeKartyRec, dict::StaKartyRec,
                         dict::StaKonfigRec>())
        return leave(1);

    if (!check_server_clock()) return leave(1);

    // Set to a value other than 1 beforehand, so a load that ends without giving an answer counts
    // as refused.
    rt::GLOBALRESPONSE() = 2;
    ext::WCZYTAJKONFIGURACJE();
    if (rt::GLOBALRESPONSE() != 1) return leave(1);

    // A copy taken after the load; the checks below use it and do not see later changes to the
    // group.
    const Group g = Group::get();
    if (g.CentrumId == 0) {
        msg::YEBERR(6059, std::string(text::clip(read_ref(params.OPERIDENT_))));
        if (g.RodzajAplikacji != kNoCentreNeeded) {
            if (rt::QZAPIACTIVE.load() != 0) {
                std::function<void(LONG)> out;
                {
                    // Copied under the lock and called after its release, so a log-out that itself
                    // calls set_operator_logout does not deadlock.
                    std::lock_guard l(g_mu);
                    out = g_logout;
                }
                if (out) out(0);
                else default_logout(0);
            }
            return leave(-9);
        }
    }
    if (auto c = ext::find_centre(g.CentrumId); c && c->offline_type != 0) {
        // An offline centre is accepted just when _LTRYBWSADOWY is set and its type is 4; type 4
        // without it, or another non-zero type with it, brings message 6064.
        const bool accepted = p._LTRYBWSADOWY != 0 && c->offline_type == 4;
        if (!accepted) {
            msg::YEBERR(6064);
            if (g.RodzajAplikacji != kNoCentreNeeded) return leave(1);
        }
    }

    ext::LISTAMAGAZYNOW();
    OBSLUGADRUKARKIFISKALNEJ();
    if (g.AutomatycznyMonitoring == 1) ext::QZINFOAUTOMATMONIT();
    return leave(0);
}

}  // namespace yeb::startup

YEB_PROC_EXPORT("INICJALIZUJ_SYSTEM@F27T_G_INICJALIZUJSYSTEMPARAMS", yeb::startup::INICJALIZUJ_SYSTEM)

#include "procs/login/neighbours.hpp"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/db/session.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/exports/call.hpp"
#include "platform/exports/registry.hpp"
#include "platform/rt/thread.hpp"
#include "procs/login/nt_login.hpp"
#include "procs/login/operator_list.hpp"
#include "procs/startup/thread_connection.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::login {

namespace {

// The export of another subsystem, when this library has it.
const yeb_export* sibling(std::string_view name) {
    std::size_t n = 0;
    const yeb_export* t = exports::export_table("YEB_PROC", &n);
    return exports::ExportTable(t, n).find(name);
}

std::string konfig_value(SHORT number, const std::string& fallback) {
    db::Lease c;
    if (!c) return fallback;
    db::Statement* st = c->prepare("SELECT Kon_Wartosc FROM YEB.Konfig WHERE Kon_Numer = ? AND Kon_Lp = 0");
    if (st == nullptr) return fallback;
    db::Param p(number);
    std::string v = fallback;
    if (st->execute({&p, 1}) && st->next_row()) v = std::string(st->get_text(0));
    st->reset();
    return v;
}

template <class R>
void close_table() {
    db::thread_table<R>().close();
    db::use_counter<R>() = 0;
}

Neighbours defaults() {
    Neighbours n;
    n.config_variable = [](SHORT number, const std::string& fallback, const std::string& description) {
        if (const yeb_export* e = sibling("POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB")) {
            std::vector<exports::Arg> args;
            args.emplace_back(std::string(12, ' '));
            args.emplace_back(static_cast<int>(number));
            args.emplace_back(0);
            args.emplace_back(fallback);
            args.emplace_back(description);
            auto r = exports::call(*e, args);
            return r.ok() ? r.text : fallback;
        }
        return konfig_value(number, fallback);
    };
    n.set_connection_str = [] {
        if (const yeb_export* e = sibling("SETCONNECTIONSTR@FOSBOSB")) {
            std::vector<exports::Arg> args;
            args.push_back(exports::Arg::omitted());
            args.push_back(exports::Arg::omitted());
            exports::call(*e, args);
            return;
        }
        if (db::thread_connection() != nullptr) return;
        const std::string src = shared::Grupa_konfiguracji::read(
            [](const shared::Grupa_konfiguracji& g) { return g.PolaczenieBazy.Zrodlo.str(); });
        db::Source parsed;
        if (db::parse_source(src, parsed)) db::open_main(src);
    };
    n.disconnect_login_tables = [] {
        if (const yeb_export* e = sibling("LOGOWANIE_ODLACZODBAZY@F")) {
            std::vector<exports::Arg> args;
            exports::call(*e, args);
            return;
        }
        close_table<dict::SystemYebRec>();
        close_table<dict::KonfigRec>();
        close_table<dict::NazwyRec>();
        close_table<dict::StaKonfigRec>();
        close_table<dict::StaKartyRec>();
        close_table<dict::OpeKartyRec>();
        close_table<dict::FrmStrukturaRec>();
    };
    n.check_sort_order = []() -> LONG {
        if (const yeb_export* e = sibling("SPRAWDZKOLEJNOSCSORTOWANIA@FL")) {
            std::vector<exports::Arg> args;
            args.emplace_back(0);
            auto r = exports::call(*e, args);
            return r.ok() ? static_cast<LONG>(r.i) : 0;
        }
        return 1;
    };
    n.read_company_id = [] {
        if (const yeb_export* e = sibling("POBIERZ_FIRMAID@F")) {
            std::vector<exports::Arg> args;
            exports::call(*e, args);
            return;
        }
        LONG id = 0;
        {
            db::Lease c;
            if (c) {
                if (db::Statement* st = c->prepare("SELECT SYS_Wartosc FROM YEB.SYSTEMYEB WHERE SYS_Numer = 2")) {
                    if (st->execute({}) && st->next_row()) {
                        try {
                            id = static_cast<LONG>(std::stol(std::string(st->get_text(0))));
                        } catch (const std::exception&) {
                            id = 0;
                        }
                    }
                    st->reset();
                }
            }
        }
        shared::Grupa_konfiguracji::update([id](shared::Grupa_konfiguracji& g) { g.FirmaId = id; });
    };
    n.add_config_to_workstation = [](const shared::TGID& sta) {
        if (const yeb_export* e = sibling("DODAJ_KONFIG_DO_STANOWISKA@FSSSB")) {
            std::vector<exports::Arg> args;
            args.emplace_back(0);
            args.emplace_back(0);
            args.emplace_back(sta.to_string());
            exports::call(*e, args);
        }
    };
    n.set_app_role = [] { startup::set_application_role(); };
    n.nt_login = [](std::string& ident, std::string* password) { return Logowanie_UstalUseraNT(ident, password); };
    n.operator_list = []() -> LONG {
        OPELISTA();
        const LONG r = rt::GLOBALRESPONSE() == 1 ? 1 : 2;
        rt::GLOBALRESPONSE() = 2;
        return r;
    };
    n.list_look = [](const std::string&, LONG, LONG, ui::Control& control, LONG& colour1, LONG& colour2) -> BYTE {
        control.row_height = 11;
        colour1 = -1;
        colour2 = 0xF8F8F8;
        return 1;
    };
    n.pause = [](int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    return n;
}

}  // namespace

Neighbours& neighbours() {
    static Neighbours n = defaults();
    return n;
}

void reset_neighbours() { neighbours() = defaults(); }

}  // namespace yeb::login

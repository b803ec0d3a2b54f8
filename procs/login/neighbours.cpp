/*
 * Binds each login call into another subsystem to its real procedure, keeping those subsystems'
 * headers out of the rest of the login code. The table is built on first use and handed out by
 * reference, so replacing one entry affects every later call through it.
 */
#include "procs/login/neighbours.hpp"

#include <chrono>
#include <optional>
#include <thread>

#include "platform/rt/thread.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/config/list_settings.hpp"
#include "procs/login/nt_login.hpp"
#include "procs/login/operator_list.hpp"
#include "procs/startup/connection_strings.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/disconnect.hpp"
#include "procs/startup/thread_connection.hpp"

namespace yeb::login {

namespace {

Neighbours defaults() {
    Neighbours n;
    n.config_variable = [](SHORT number, const std::string& fallback, const std::string& description) {
        return config::Pobierz_Zmienna_Konfig(std::string(12, ' '), number, 0, fallback, description);
    };
    n.set_connection_str = [] { startup::SETCONNECTIONSTR(std::nullopt, std::nullopt); };
    n.disconnect_login_tables = [] { startup::LOGOWANIE_ODLACZODBAZY(); };
    n.check_sort_order = [] { return startup::SPRAWDZKOLEJNOSCSORTOWANIA(0); };
    n.read_company_id = [] { startup::POBIERZ_FIRMAID(); };
    n.add_config_to_workstation = [](const shared::TGID& sta) {
        config::dodaj_konfig_do_stanowiska(0, 0, sta.to_string());
    };
    n.set_app_role = [] { startup::set_application_role(); };
    n.nt_login = [](std::string& ident, std::string* password) { return Logowanie_UstalUseraNT(ident, password); };
    n.operator_list = []() -> LONG {
        OPELISTA();
        // The response is read before it is set back to 2, otherwise a chosen card would be
        // reported as none. The reset keeps the list's answer from being taken for that of a later
        // window.
        const LONG r = rt::GLOBALRESPONSE() == 1 ? 1 : 2;
        rt::GLOBALRESPONSE() = 2;
        return r;
    };
    n.list_look = [](const std::string& procedure, LONG list, LONG op, ui::Control& control, LONG& colour1,
                     LONG& colour2) -> BYTE {
        return config::USTAWLISTE(procedure, list, op, control.index, colour1, colour2);
    };
    n.pause = [](int ms) {
        // The steady clock keeps a change of the system time from stretching or cutting the pause.
        // Sleeping goes in 20 ms slices until the end has passed, so 50 ms takes at least three;
        // zero or less returns at once.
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

// Assigns into the existing table, so references obtained earlier stay valid and see the defaults.
void reset_neighbours() { neighbours() = defaults(); }

}  // namespace yeb::login

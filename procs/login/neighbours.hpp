// What the login calls in the other subsystems and in outside components. Each call binds
// to the other subsystem's export by its decorated name in this library's export table;
// while that export is not there, the fallback below stands in. Tests and later modules
// may replace any of them.
#pragma once

#include <functional>
#include <string>

#include "platform/exports/types.hpp"
#include "platform/ui/control.hpp"
#include "shared/tgid.hpp"

namespace yeb::login {

struct Neighbours {
    // POBIERZ_ZMIENNA_KONFIG, company-wide, line 0. Fallback: YEB.Konfig, else the default.
    std::function<std::string(SHORT number, const std::string& fallback, const std::string& description)>
        config_variable;
    // SETCONNECTIONSTR with both arguments omitted. Fallback: when the thread has no
    // connection, the main connection is opened from Zrodlo when it is an engine source.
    std::function<void()> set_connection_str;
    // LOGOWANIE_ODLACZODBAZY. Fallback: the log-in tables of the thread are closed.
    std::function<void()> disconnect_login_tables;
    // SPRAWDZKOLEJNOSCSORTOWANIA(0): 0 = unusable. Fallback: 1 (both engines compare as
    // the system needs).
    std::function<LONG()> check_sort_order;
    // POBIERZ_FIRMAID. Fallback: the company number of system row 2.
    std::function<void()> read_company_id;
    // DODAJ_KONFIG_DO_STANOWISKA(0, 0, workstation). Fallback: nothing is copied.
    std::function<void(const shared::TGID& workstation)> add_config_to_workstation;
    // SETAPPROLE: the installation's application role on the thread's connection.
    std::function<void()> set_app_role;
    // Logowanie_UstalUseraNT (nt_login.hpp).
    std::function<LONG(std::string& ident, std::string* password)> nt_login;
    // OPELISTA in select mode (the caller has set GLOBALREQUEST): 1 with the chosen card
    // in the record buffer, else 2; GLOBALRESPONSE is set back to 2.
    std::function<LONG()> operator_list;
    // USTAWLISTE for a list window: the list's look, the two row colours and the striping
    // switch. Fallback: as when no list settings exist (row height 11, colours -1 and
    // 0xF8F8F8, striping on).
    std::function<BYTE(const std::string& procedure, LONG list, LONG op, ui::Control& control, LONG& colour1,
                       LONG& colour2)>
        list_look;
    // The pauses of the login (the 5-second wait of a refused batch login, the growing
    // pause after wrong passwords); the default sleeps while yielding.
    std::function<void(int milliseconds)> pause;
};

Neighbours& neighbours();
// Back to the defaults.
void reset_neighbours();

}  // namespace yeb::login

// What the login calls in the other subsystems and in outside components, gathered so that
// a test can stand in for any of them. Each default calls the other subsystem through its
// C++ header (procs/config, procs/startup); reset_neighbours() puts the defaults back.
#pragma once

#include <functional>
#include <string>

#include "platform/exports/types.hpp"
#include "platform/ui/control.hpp"
#include "shared/tgid.hpp"

namespace yeb::login {

struct Neighbours {
    // Pobierz_Zmienna_Konfig, company-wide, line 0.
    std::function<std::string(SHORT number, const std::string& fallback, const std::string& description)>
        config_variable;
    // SETCONNECTIONSTR with both arguments omitted.
    std::function<void()> set_connection_str;
    // LOGOWANIE_ODLACZODBAZY.
    std::function<void()> disconnect_login_tables;
    // SPRAWDZKOLEJNOSCSORTOWANIA(0): 0 = unusable.
    std::function<LONG()> check_sort_order;
    // POBIERZ_FIRMAID.
    std::function<void()> read_company_id;
    // dodaj_konfig_do_stanowiska(0, 0, workstation).
    std::function<void(const shared::TGID& workstation)> add_config_to_workstation;
    // SETAPPROLE: the installation's application role on the thread's connection.
    std::function<void()> set_app_role;
    // Logowanie_UstalUseraNT (nt_login.hpp).
    std::function<LONG(std::string& ident, std::string* password)> nt_login;
    // OPELISTA in select mode (the caller has set GLOBALREQUEST): 1 with the chosen card
    // in the record buffer, else 2; GLOBALRESPONSE is set back to 2.
    std::function<LONG()> operator_list;
    // USTAWLISTE for a list of the open window: the list's look, the two row colours and
    // the striping switch.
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

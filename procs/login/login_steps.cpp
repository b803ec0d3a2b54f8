// The login's steps of the start-up's login driver (procs/startup/login_driver.hpp) and its
// log-out, handed over when the library is loaded.
#include "procs/login/login.hpp"
#include "procs/login/operators.hpp"
#include "procs/login/retail_login.hpp"
#include "procs/startup/login_driver.hpp"
#include "procs/startup/system_init.hpp"

namespace yeb::login {
namespace {

// The retail kinds have a short login window of their own.
LONG log_in(LONG kind, CString& op, CString& haslo, std::optional<LONG> handed_over, std::optional<LONG> as_mode,
            std::optional<SHORT> batch) {
    return is_retail_kind(kind) ? Logowanie_UstalUsera_DETAL(op, haslo, handed_over, as_mode, batch)
                                : Logowanie_UstalUsera(op, haslo, handed_over, as_mode, batch);
}

const bool g_installed = [] {
    startup::LoginSteps s;
    s.choose_database = &LOGOWANIE_USTALBAZE_PODLACZ;
    s.set_up_session = &Logowanie_UstawSesjeBazy;
    s.log_in = &log_in;
    startup::set_login_steps(s);
    // A start in programming-interface mode that ends for want of a centre logs out.
    startup::set_operator_logout([](LONG end_session) { WylogujOperatora(static_cast<BYTE>(end_session)); });
    return true;
}();

}  // namespace
}  // namespace yeb::login

/*
 * Sets the application role, then stores the connection id once, on the main thread alone and not
 * for the program named in the condition.
 */
#include "platform/db/session.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"

namespace yeb::login {

void Logowanie_UstawSesjeBazy() {
    neighbours().set_app_role();
    if (rt::thread_number() != rt::LQZMAINTHREAD.load() || rt::G_KALVORSPID.load() != 0 ||
        rt::APPLICATIONID.get() == "Menedżer baz")
        return;
    db::Lease c;
    if (!c) return;
    rt::G_KALVORSPID.store(static_cast<LONG>(c->connection_id()));
}

}  // namespace yeb::login

/*
 * Keeps one process-wide list of server functions, unique by name under a mutex, and runs their
 * PL/pgSQL on PostgreSQL connections.
 */
#include "platform/db/server_functions.hpp"

#include <mutex>

#include "platform/db/connection.hpp"

namespace yeb::db {

namespace {
std::mutex g_mutex;
// Built on first call, so static initialisers elsewhere can already register functions.
std::vector<ServerFunction>& registry() {
    static std::vector<ServerFunction> r;
    return r;
}
}  // namespace

void define_server_function(ServerFunction f) {
    std::lock_guard l(g_mutex);
    for (auto& e : registry())
        if (e.name == f.name) {
            e = std::move(f);
            return;
        }
    registry().push_back(std::move(f));
}

std::vector<ServerFunction> server_functions() {
    std::lock_guard l(g_mutex);
    return registry();
}

bool install_server_functions(Connection& c) {
    if (c.engine() != Engine::postgres) return true;
    // Loops over a copy, so the mutex is free during database calls; the first failure skips the
    // rest.
    for (const auto& f : server_functions())
        if (!f.plpgsql.empty() && !c.exec_script(f.plpgsql)) return false;
    return true;
}

}  // namespace yeb::db

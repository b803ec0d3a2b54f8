/*
 * Closes tables of the calling thread and then drops that thread's connection. Two of the
 * procedures name their own lists, alike except for the last table, while the third takes the list
 * the database layer keeps. In each of them the tables go first and the connection last.
 */
#include "procs/startup/disconnect.hpp"

#include "platform/db/session.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "procs/exports.hpp"

namespace yeb::startup {

namespace {

// Each use counter goes to 0 along with its table: a count of 2 left behind would make the next
// counted open give 3 for a single user.
template <class... R>
std::size_t close_tables() {
    ((db::thread_table<R>().close(), db::use_counter<R>() = 0), ...);
    return sizeof...(R);
}

// Every table the thread has, whoever opened it: the database layer keeps the list.
std::size_t close_every_table() { return db::close_thread_tables(); }

}  // namespace

void LOGOWANIE_ODLACZODBAZY() {
    using namespace dict;
    close_tables<SystemYebRec, KonfigRec, NazwyRec, StaKonfigRec, StaKartyRec, OpeKartyRec,
                 FrmStrukturaRec>();
    db::disconnect_thread();
}

void API_ODLACZODBAZY() {
    using namespace dict;
    close_tables<SystemYebRec, KonfigRec, NazwyRec, StaKonfigRec, StaKartyRec, OpeKartyRec,
                 SesjeRec>();
    db::disconnect_thread();
}

void ZamknijWszystkiePliki() {
    close_every_table();
    db::disconnect_thread();
}

std::size_t close_all_table_count() { return close_every_table(); }

}  // namespace yeb::startup

YEB_PROC_EXPORT("LOGOWANIE_ODLACZODBAZY@F", yeb::startup::LOGOWANIE_ODLACZODBAZY)
YEB_PROC_EXPORT("API_ODLACZODBAZY@F", yeb::startup::API_ODLACZODBAZY)

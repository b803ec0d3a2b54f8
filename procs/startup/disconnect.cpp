#include "procs/startup/disconnect.hpp"

#include "platform/db/session.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/exports/registry.hpp"

namespace yeb::startup {

namespace {

template <class... R>
void close_tables() {
    ((db::thread_table<R>().close(), db::use_counter<R>() = 0), ...);
}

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
    using namespace dict;
    close_tables<SesjeRec, SystemYebRec, KonfigRec, StaKonfigRec, OkresyRec, UstawieniaListRec,
                 OpeKartyRec, OpeZakazyRec, LoginyRec, KomunikatyRec, StaKartyRec, FrmStrukturaRec,
                 NazwyRec, SlownikiRec, SlownikiStrukturaRec, DaneBinarneRec, DaneObiektyRec>();
    db::disconnect_thread();
}

}  // namespace yeb::startup

YEB_EXPORT("YEB_PROC", "LOGOWANIE_ODLACZODBAZY@F", yeb::startup::LOGOWANIE_ODLACZODBAZY)
YEB_EXPORT("YEB_PROC", "API_ODLACZODBAZY@F", yeb::startup::API_ODLACZODBAZY)

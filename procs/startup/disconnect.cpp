#include "procs/startup/disconnect.hpp"

#include "platform/db/session.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "platform/dictionary/number_format_tables.hpp"
#include "platform/dictionary/attachment_tables.hpp"
#include "platform/dictionary/docdefs_tables.hpp"
#include "platform/dictionary/lookups_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "procs/exports.hpp"

namespace yeb::startup {

namespace {

template <class... R>
std::size_t close_tables() {
    ((db::thread_table<R>().close(), db::use_counter<R>() = 0), ...);
    return sizeof...(R);
}

std::size_t close_every_table() {
    using namespace dict;
    return close_tables<SesjeRec, SystemYebRec, KonfigRec, StaKonfigRec, OkresyRec, UstawieniaListRec,
                        OpeKartyRec, OpeZakazyRec, LoginyRec, KomunikatyRec, StaKartyRec, FrmStrukturaRec,
                        KntAplikacjeRec, PrcKartyRec, NazwyRec, NazRelacjeRec, SlownikiRec,
                        SlownikiStrukturaRec, DaneBinarneRec, DaneObiektyRec,
                        WolneRec, SerieRec,
                        UpoNagRec, ProlongNagRec, TraPlatRec, PrzelewyNagRec, PreliminarzRec, ZlecWewNagRec,
                        RaportyRec, BilansOtwarciaNagRec, BilansOtwarciaSElemRec, BilansOtwarciaElemRec,
                        KompNagRec, MemNagRec, PikNagRec, SrtHistNagRec, DelegacjeRec, WnioskiRec, ZapisyRec,
                        DziennikRec, DziennikElemRec, PodNagRec, DefPodNagRec,
                        WalElemRec, WalNagRec, ZamNagRec, ZamElemRec, ZamVatRec,
                        KivraKonfigRec, KivraLogRec, TwrKartyRec, MagazynyRec,
                        HistoriaUruchomienRec,
                        SrtKartyRec, SrtWzorceRec, KntAtrybutyRec>();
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
    close_every_table();
    db::disconnect_thread();
}

std::size_t close_all_table_count() { return close_every_table(); }

}  // namespace yeb::startup

YEB_PROC_EXPORT("LOGOWANIE_ODLACZODBAZY@F", yeb::startup::LOGOWANIE_ODLACZODBAZY)
YEB_PROC_EXPORT("API_ODLACZODBAZY@F", yeb::startup::API_ODLACZODBAZY)

/*
 * Keeps date ranges and switches in the shared configuration group and writes an accounting period
 * back to its table. USTAWDATY derives a range from the mode held in the group and remembers it
 * there, while USTAWDATYFUNKCJI replaces the function range and leaves the remembered one alone.
 * USTAWOO and Zapisz_zamkniecie_okresu both start from a copy of the calling thread's period
 * entry, one taking it into the group, the other into the table.
 */
#include "procs/config/working_dates.hpp"

#include <utility>

#include "platform/dictionary/configuration_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/config/table_access.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::config {
namespace {

LONG first_of_month(LONG day) {
    const time::CivilDate c = time::civil_date(day);
    return time::day_number(c.year, c.month, 1);
}

// From a first day of a month to the last day of that month: 31 days on always lands
// in the next month.
LONG last_of_month(LONG first) { return first_of_month(first + 31) - 1; }

}  // namespace

// One entry per thread: what another thread filled in is not seen here, and a fresh thread reads
// zeros and an empty name.
Okresy_QueueRec& Okresy_Queue() {
    thread_local Okresy_QueueRec entry;
    return entry;
}

void USTAWDATY() {
    const LONG today = time::TODAY();
    auto g = shared::Grupa_konfiguracji::write();
    if (g->TrybZakresuDat < 1 || g->TrybZakresuDat > 4) g->TrybZakresuDat = 1;
    LONG od = 0, do_ = 0;
    switch (g->TrybZakresuDat) {
        case 1:
            od = first_of_month(today);
            do_ = last_of_month(od);
            break;
        case 2:
            // One day before the first of this month lies in the previous month. With today 15
            // March 2024: 1 March, then 29 February, so `od` is 1 February; last_of_month adds 31
            // to reach 3 March and comes back to 29 February.
            od = first_of_month(first_of_month(today) - 1);
            do_ = last_of_month(od);
            break;
        case 3:
            od = g->OkresOdData;
            do_ = g->OkresDoData;
            break;
        default:
            od = g->DataOdZapamietana;
            do_ = g->DataDoZapamietana;
            break;
    }
    g->DataOdFunkcji = od;
    g->DataDoFunkcji = do_;
    // Remembered in every mode, so a later switch to mode 4 goes on with the range set last here.
    g->DataOdZapamietana = od;
    g->DataDoZapamietana = do_;
}

void USTAWDATYFUNKCJI(LONG od, LONG do_) {
    shared::Grupa_konfiguracji::update([&](shared::Grupa_konfiguracji& g) {
        g.DataOdFunkcji = od;
        g.DataDoFunkcji = do_;
    });
}

void USTAWOO() {
    const Okresy_QueueRec e = Okresy_Queue();
    shared::Grupa_konfiguracji::update([&](shared::Grupa_konfiguracji& g) {
        g.OkresOdData = e.POCZATEKOOQ;
        g.OkresDoData = e.KONIECOOQ;
        g.OkresZamkniety = e.ZAMKNIETYOOQ;
        g.OkresNazwa = text::cut(e.OPISOOQ, kPeriodNameWidth);
        g.OkresOdPlus85 = e.POCZATEKOOQ + 85;
    });
}

void USTAWFILTRDEKRETYKKSFUNKCJI(LONG filtr) {
    shared::Grupa_konfiguracji::update([&](shared::Grupa_konfiguracji& g) { g.FiltrDekretyKKSFunkcji = filtr; });
}

void USTAWARCHIWALNOSCKKSFUNKCJI(BYTE archiwalnosc) {
    shared::Grupa_konfiguracji::update(
        [&](shared::Grupa_konfiguracji& g) { g.ArchiwalnoscKKSFunkcji = archiwalnosc != 0 ? 1 : 0; });
}

LONG Zapisz_zamkniecie_okresu() {
    // Not started or not open: nothing was written, and the caller must not take it as done.
    frame::ProcedureFrame f("Zapisz_zamkniecie_okresu");
    if (!f) return 1;
    auto* okr = db::open_table<dict::OkresyRec>();
    if (okr == nullptr) return 1;
    const Okresy_QueueRec e = Okresy_Queue();
    LONG result = 0;
    db::View<dict::OkresyRec> v(*okr, 0);
    if (!v.set_filter("OKR_Poczatek = ?", {std::int64_t{e.POCZATEKOOQ}}) || !v.open()) return 1;
    while (v.next()) {
        okr->rec.OKR_Poczatek = e.POCZATEKOOQ;
        okr->rec.OKR_Koniec = e.KONIECOOQ;
        okr->rec.OKR_Zamkniety = e.ZAMKNIETYOOQ;
        okr->rec.OKR_Opis = text::cut(e.OPISOOQ, kPeriodNameWidth);
        // A failed write does not end the walk: the remaining rows are still tried, and the result
        // stays 1.
        if (!v.put()) result = 1;
    }
    if (db::ERRORCODE() != db::kErrNoRecord) result = 1;  // the walk broke off
    v.close();
    return result;
}

}  // namespace yeb::config

YEB_PROC_EXPORT("USTAWDATY@F", yeb::config::USTAWDATY)
YEB_PROC_EXPORT("USTAWDATYFUNKCJI@FLL", yeb::config::USTAWDATYFUNKCJI)
YEB_PROC_EXPORT("USTAWOO@F", yeb::config::USTAWOO)
YEB_PROC_EXPORT("USTAWFILTRDEKRETYKKSFUNKCJI@FL", yeb::config::USTAWFILTRDEKRETYKKSFUNKCJI)
YEB_PROC_EXPORT("USTAWARCHIWALNOSCKKSFUNKCJI@FUC", yeb::config::USTAWARCHIWALNOSCKKSFUNKCJI)
YEB_PROC_EXPORT("ZAPISZ_ZAMKNIECIE_OKRESU@F", yeb::config::Zapisz_zamkniecie_okresu)

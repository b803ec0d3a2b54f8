#include "fiscal/reports.hpp"

#include "fiscal/exports.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/state.hpp"
#include "platform/num/date_picture.hpp"

namespace yeb::fis {
namespace {

bool may_report() {
    const StanBibliotekiFiskalnej& s = state();
    return s.DrukarkaAktywna != 0 && s.StanSterownika <= 100;
}

}  // namespace

void DF_POBIERZ_RAPORTY(DF_REPORT_QUEUE& queue) {
    auto lock = lock_state();
    const StanBibliotekiFiskalnej& s = state();
    if (s.DrukarkaAktywna == 0) return;
    queue.rows.clear();
    for (const RaportKolejka& r : s.ListaRaportow) queue.rows.push_back({r.NR, r.NAZWA});
}

void DF_WYKONAJ_RAPORT(BYTE number, std::optional<LONG> from, std::optional<LONG> to) {
    auto lock = lock_state();
    if (!may_report()) return;
    const auto& list = state().ListaRaportow;
    if (number < 1 || number > list.size()) return;
    const BYTE type = list[number - 1u].TYP;
    if (type != 1) {
        backend().daily_report(number);
        return;
    }
    CString from_text, to_text;
    if (from && to) {
        from_text = num::format_date(*from, "d06");
        to_text = num::format_date(*to, "d06");
    } else {
        // The window waits for the user: other threads may use the library meanwhile,
        // so the state is looked at again afterwards.
        lock.unlock();
        if (GetDates(from_text, to_text) != 0) return;
        lock.lock();
        if (!may_report()) return;
    }
    backend().period_report(number, from_text, to_text);
}

}  // namespace yeb::fis

YEB_FIS_EXPORT("DF_POBIERZ_RAPORTY@F15DF_REPORT_QUEUE", yeb::fis::DF_POBIERZ_RAPORTY)
YEB_FIS_EXPORT("DF_WYKONAJ_RAPORT@FUCOLOL", yeb::fis::DF_WYKONAJ_RAPORT)

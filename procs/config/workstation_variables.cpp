/*
 * Keeps configuration values for single workstations in StaKonfig rows, keyed by workstation, line
 * and number, beside the general rows in Konfig. One procedure sets a value for the workstation in
 * the shared configuration group, one seeds a given workstation from the Konfig rows marked with
 * Kon_System above zero, and one reads a value and stores the default when the row is missing.
 * They share one pattern: clear the record, fill the key, get it, and build the record afresh
 * before an add. StK_System tells a set or copied row (1) from a stored default (2).
 */
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "procs/config/config_variables.hpp"
#include "procs/config/table_access.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::config {

using detail::error_text;
using detail::failure_code;
using db::open_table;
using dict::KonfigRec;
using dict::StaKonfigRec;
using shared::TGID;

// Gives 0 on success, otherwise the failure code. The Konfig row of this number and line must
// exist: when it is not found, the procedure ends before anything is written.
LONG Ustaw_zmienna_StaKonfig(SHORT numer, SHORT lp, std::string wartosc) {
    frame::ProcedureFrame f("Ustaw_zmienna_StaKonfig");
    if (!f) return detail::kNotStarted;
    LONG code = 0;
    auto* kon = open_table<KonfigRec>(&code);
    if (kon == nullptr) return code;
    auto* stk = open_table<StaKonfigRec>(&code);
    if (stk == nullptr) return code;

    kon->clear();
    kon->rec.Kon_Numer = numer;
    kon->rec.Kon_Lp = lp;
    if (!kon->get(0)) return failure_code();
    // This mark is what dodaj_konfig_do_stanowiska filters on, so a variable set here for one
    // workstation is afterwards copied to others as well.
    kon->rec.Kon_System = 1;
    if (!kon->put()) return failure_code();

    const TGID ws = shared::Grupa_konfiguracji::read([](const auto& g) { return g.StanowiskoGID; });
    const std::string value = text::cut(wartosc, kValueWidth);
    stk->clear();
    // The helper takes the line before the number, the reverse of this procedure's parameters.
    // Both are SHORT, so a swapped call would still compile.
    detail::key_workstation_row(stk->rec, ws, lp, numer);
    bool ok;
    if (stk->get(0)) {
        stk->rec.StK_Wartosc = value;
        stk->rec.StK_System = 1;
        ok = stk->put();
    } else {
        // The record is rebuilt after the failed get, so the new row holds just its key, the value
        // and the mark.
        stk->clear();
        detail::key_workstation_row(stk->rec, ws, lp, numer);
        stk->rec.StK_Wartosc = value;
        stk->rec.StK_System = 1;
        ok = stk->add();
    }
    return ok ? 0 : failure_code();
}

// Zero stands for "whatever it is" in both numer and lp. Asked for 5 and 0, the filter is
// "Kon_Numer = ? AND Kon_System>0"; asked for 0 and 0, it is "Kon_System>0" alone. Rows the
// workstation already has are kept as they are.
void dodaj_konfig_do_stanowiska(SHORT numer, SHORT lp, std::string stanowisko) {
    frame::ProcedureFrame f("dodaj_konfig_do_stanowiska");
    if (!f) return;
    auto* kon = open_table<KonfigRec>();
    if (kon == nullptr) return;
    auto* stk = open_table<StaKonfigRec>();
    if (stk == nullptr) return;

    // Nothing to do unless a row of the asked number (and line) exists. With every number
    // asked, any row will do: starting at number 0 would miss the system's negative ones.
    kon->clear();
    // set_from starts at the asked key and next() may land on a later row, hence the comparisons
    // below. For 5 and 0 a first row of 5/1 is accepted, while 6/1 means that number 5 has no row.
    if (numer != 0) {
        kon->rec.Kon_Numer = numer;
        kon->rec.Kon_Lp = lp;
        kon->set_from(0);
    } else {
        kon->set(0);
    }
    if (!kon->next()) return;
    if (numer != 0 && kon->rec.Kon_Numer != numer) return;
    if (lp != 0 && numer != 0 && kon->rec.Kon_Lp != lp) return;

    std::string filter;
    std::vector<db::Value> params;
    if (numer != 0) {
        filter = "Kon_Numer = ?";
        params.emplace_back(std::int64_t{numer});
    }
    if (lp != 0) {
        filter += filter.empty() ? "Kon_Lp = ?" : " AND Kon_Lp = ?";
        params.emplace_back(std::int64_t{lp});
    }
    filter += filter.empty() ? "Kon_System>0" : " AND Kon_System>0";

    const TGID ws = TGID::from_string(stanowisko);
    db::View<KonfigRec> v(*kon, 0);
    if (!v.set_filter(filter, std::move(params)) || !v.open()) {
        msg::STANDARDWARNING(36, "Konfig");
        return;
    }
    while (v.next()) {
        const KonfigRec r = kon->rec;
        stk->clear();
        detail::key_workstation_row(stk->rec, ws, r.Kon_Lp, r.Kon_Numer);
        if (stk->get(0)) continue;
        stk->clear();
        detail::key_workstation_row(stk->rec, ws, r.Kon_Lp, r.Kon_Numer);
        stk->rec.StK_Wartosc = r.Kon_Wartosc;
        stk->rec.StK_System = 1;
        // A failed add is reported and the loop goes on with the remaining rows.
        if (!stk->add()) msg::YEBERR(7006, "konfiguracja", error_text());
    }
    // next() gives false both at the end of the rows and on a read error; kErrNoRecord is the
    // normal end.
    if (db::ERRORCODE() != db::kErrNoRecord) msg::STANDARDWARNING(35, "Konfig");
    v.close();
}

// wartosc is assigned when the row is found. Otherwise the default, cut to kValueWidth, is added
// as a new row with mark 2.
void POBIERZZMIENNASTAKONFIG(std::string stanowisko, LONG numer, Untyped& wartosc, std::string domyslna) {
    auto* stk = open_table<StaKonfigRec>();
    if (stk == nullptr) return;
    const TGID ws = TGID::from_string(stanowisko);
    const auto n = static_cast<SHORT>(numer);
    stk->clear();
    detail::key_workstation_row(stk->rec, ws, ws.GIDLp, n);
    if (stk->get(0)) {
        wartosc = Untyped(stk->rec.StK_Wartosc);
        return;
    }
    stk->clear();
    detail::key_workstation_row(stk->rec, ws, ws.GIDLp, n);
    stk->rec.StK_Wartosc = text::cut(domyslna, kValueWidth);
    stk->rec.StK_System = 2;
    if (!stk->add()) msg::YEBERR(6010, error_text());
}

}  // namespace yeb::config

YEB_PROC_EXPORT("USTAW_ZMIENNA_STAKONFIG@FSSSB", yeb::config::Ustaw_zmienna_StaKonfig)
YEB_PROC_EXPORT("DODAJ_KONFIG_DO_STANOWISKA@FSSSB", yeb::config::dodaj_konfig_do_stanowiska)
YEB_PROC_EXPORT("POBIERZZMIENNASTAKONFIG@FSBLRUSB", yeb::config::POBIERZZMIENNASTAKONFIG)

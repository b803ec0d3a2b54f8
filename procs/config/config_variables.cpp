/*
 * Reads and writes configuration variables held in Konfig, with per-workstation values in
 * StaKonfig. A read asks the cached snapshot first and goes to the tables for what the snapshot
 * lacks, creating missing rows as it goes. The setters write to the Konfig table and leave the
 * snapshot alone; Konfig_Cache_init builds a new one from both tables, and KONFIG_CACHE_RELEASE
 * drops it.
 */
#include "procs/config/config_variables.hpp"

#include <vector>

#include "platform/dictionary/configuration_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "procs/config/config_cache.hpp"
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

namespace detail {
namespace {
// One hook per thread: setting it affects reads made by the calling thread alone.
std::function<void()>& before_create_hook() {
    thread_local std::function<void()> hook;
    return hook;
}
}  // namespace
void set_before_create_hook(std::function<void()> hook) { before_create_hook() = std::move(hook); }
}  // namespace detail

namespace {

// Clears the whole record before setting the key, so no field of an earlier row is carried into an
// insert.
void key_konfig(db::Table<KonfigRec>& t, SHORT numer, SHORT lp) {
    t.clear();
    t.rec.Kon_Numer = numer;
    t.rec.Kon_Lp = lp;
}

// Nothing but U+0020 blanks (what text::clip leaves empty), without a call: every read asks.
bool blank(std::string_view s) {
    for (const char c : s)
        if (c != ' ') return false;
    return true;
}

// The Konfig row read and changed by `change`, then written: 0, or the failing step's code.
template <class F>
LONG rewrite_konfig(std::string_view procedure, SHORT numer, SHORT lp, F&& change) {
    frame::ProcedureFrame f(procedure);
    if (!f) return detail::kNotStarted;
    LONG code = 0;
    auto* kon = open_table<KonfigRec>(&code);
    // Callers take 0 as success, so a failed opening that left no code is reported as kErrNotOpen.
    if (kon == nullptr) return code != 0 ? code : db::kErrNotOpen;
    key_konfig(*kon, numer, lp);
    if (!kon->get(0)) return failure_code();
    change(kon->rec);
    if (!kon->put()) return failure_code();
    return 0;
}

}  // namespace

// Finds the Konfig value first, then lets the workstation's own value replace it when a
// workstation is given and the variable's system flag is 1. With a blank stanowisko the Konfig
// value is the answer whatever the flag.
std::string Pobierz_Zmienna_Konfig(const std::string& stanowisko, SHORT numer, SHORT lp,
                                   const std::string& domyslna, const std::string& opis) {
    frame::ProcedureFrame f("Pobierz_Zmienna_Konfig");
    if (!f) return {};
    const cache::Reader caches;
    // Both tables are checked open first, as every read does; tables this thread found open
    // while the connections stood as they stand now are open still, so a read the caches
    // answer skips the check.
    if (const std::uint64_t state = db::connection_state(); caches.tables_checked() != state) {
        if (!db::open_tables<KonfigRec, StaKonfigRec>()) return {};
        caches.tables_checked() = state;
    }

    const bool per_workstation = !blank(stanowisko);
    BYTE system = 0;
    std::string value;

    if (const cache::KoncEntry* e = caches.konc(numer, lp)) {
        system = e->SYSTEM;
        if (!per_workstation || system != 1) return e->WARTOSC;
        value = e->WARTOSC;
    } else {
        // A cache miss does not prove the row absent, since it may be newer than the snapshot or
        // no snapshot may be published, so the table is asked before anything is created.
        auto* kon = open_table<KonfigRec>();
        if (kon == nullptr) return {};
        value = text::cut(domyslna, kValueWidth);
        key_konfig(*kon, numer, lp);
        if (kon->get(0)) {
            value = kon->rec.Kon_Wartosc;
            system = kon->rec.Kon_System;
        } else {
            if (auto& hook = detail::before_create_hook()) hook();
            // The key is set again because the failed read and the hook may have changed the
            // record buffer.
            key_konfig(*kon, numer, lp);
            kon->rec.Kon_System = per_workstation ? 1 : 0;
            kon->rec.Kon_Status = 0;
            kon->rec.Kon_Wartosc = value;
            kon->rec.Kon_Opis = text::cut(opis, kDescriptionWidth);
            if (!kon->add() && db::ERRORCODE() == db::kErrDuplicate) {
                // Another workstation created it since our read: its value is the one kept.
                key_konfig(*kon, numer, lp);
                if (kon->get(0)) return kon->rec.Kon_Wartosc;
            }
            // The default is returned even when the insert failed. No StaKonfig row is made in
            // this call; a later read that finds the flag at 1 does that.
            return value;
        }
    }

    if (!per_workstation || system != 1) return value;

    const TGID ws = TGID::from_string(stanowisko);
    // A cached workstation row counts only with its own flag at 1. A null here may also mean that
    // the snapshot belongs to another workstation, so the table is still asked.
    if (const cache::SkoncEntry* e = caches.skonc(ws, numer, lp)) return e->SYSTEM == 1 ? e->WARTOSC : value;

    auto* stk = open_table<StaKonfigRec>();
    if (stk == nullptr) return {};
    stk->clear();
    detail::key_workstation_row(stk->rec, ws, lp, numer);
    if (stk->get(0)) return stk->rec.StK_System == 1 ? stk->rec.StK_Wartosc : value;
    stk->clear();
    detail::key_workstation_row(stk->rec, ws, lp, numer);
    // The workstation starts with a copy of the current Konfig value. Once the row is stored with
    // flag 1, later changes in Konfig no longer reach this workstation through it.
    stk->rec.StK_Wartosc = value;
    stk->rec.StK_System = 1;
    stk->add();  // a failed insert leaves the company value in force
    return value;
}

LONG Ustaw_zmienna_konfig(SHORT numer, SHORT lp, std::string wartosc) {
    return rewrite_konfig("Ustaw_zmienna_konfig", numer, lp,
                          [&](KonfigRec& r) { r.Kon_Wartosc = text::cut(wartosc, kValueWidth); });
}

LONG Ustaw_status_zmiennej_konfig(SHORT numer, SHORT lp, BYTE status) {
    return rewrite_konfig("Ustaw_status_zmiennej_konfig", numer, lp, [&](KonfigRec& r) { r.Kon_Status = status; });
}

void NAGRAJZMIENNA(LONG numer, Untyped wartosc, std::optional<BYTE> system) {
    auto* kon = open_table<KonfigRec>();
    if (kon == nullptr) return;
    const auto n = static_cast<SHORT>(numer);
    // No argument gives 0, an argument of 0 gives 1, and 1 gives 2; Pobierz_Zmienna_Konfig looks
    // for workstation values at 1 only.
    const BYTE flag = system ? static_cast<BYTE>(*system + 1) : BYTE{0};
    const std::string value = text::cut(text::clip(wartosc), kValueWidth);
    key_konfig(*kon, n, 0);
    bool ok;
    if (kon->get(0)) {
        kon->rec.Kon_System = flag;
        kon->rec.Kon_Wartosc = value;
        ok = kon->put();
    } else {
        key_konfig(*kon, n, 0);
        kon->rec.Kon_System = flag;
        kon->rec.Kon_Status = 0;
        kon->rec.Kon_Wartosc = value;
        kon->rec.Kon_Opis.clear();
        ok = kon->add();
    }
    if (!ok) msg::YEBERR(7002, error_text());
}

// Collects both lists completely before publishing them together. Each early return comes before
// replace(), so readers keep the previous snapshot.
void Konfig_Cache_init() {
    frame::ProcedureFrame f("Konfig_Cache_init");
    if (!f) return;
    auto* kon = open_table<KonfigRec>();
    if (kon == nullptr) return;
    auto* stk = open_table<StaKonfigRec>();
    if (stk == nullptr) return;

    std::vector<cache::KoncEntry> konc;
    kon->set(0);
    while (kon->next()) {
        const KonfigRec& r = kon->rec;
        konc.push_back({r.Kon_Numer, r.Kon_Lp, r.Kon_System, r.Kon_Status, r.Kon_Wartosc});
    }
    if (db::ERRORCODE() != db::kErrNoRecord) return;  // a walk cut short: keep what was cached

    // The snapshot is tagged with this workstation, and cached StaKonfig look-ups for a different
    // one find nothing.
    const TGID ws = shared::Grupa_konfiguracji::read([](const auto& g) { return g.StanowiskoGID; });
    std::vector<cache::SkoncEntry> skonc;
    {
        db::View<StaKonfigRec> v(*stk, 0);
        if (!v.set_filter("StK_StaTyp = ? AND StK_StaFirma = ? AND StK_StaNumer = ?",
                          {std::int64_t{ws.GIDTyp}, std::int64_t{ws.GIDFirma}, std::int64_t{ws.GIDNumer}}) ||
            !v.open())
            return;
        while (v.next()) {
            const StaKonfigRec& r = stk->rec;
            skonc.push_back({r.StK_Numer, r.StK_Lp, r.StK_Wartosc, r.StK_System});
        }
        // The same test as for Konfig: the walk counts as complete only if it ended for lack of
        // further records.
        if (db::ERRORCODE() != db::kErrNoRecord) return;
        v.close();
    }
    cache::replace(std::move(konc), std::move(skonc), ws);
}

// With no snapshot published, look-ups in the cache find nothing and reads go to the tables until
// the next Konfig_Cache_init.
void KONFIG_CACHE_RELEASE() { cache::release(); }

}  // namespace yeb::config

YEB_PROC_EXPORT("POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB", yeb::config::Pobierz_Zmienna_Konfig)
YEB_PROC_EXPORT("USTAW_ZMIENNA_KONFIG@FSSSB", yeb::config::Ustaw_zmienna_konfig)
YEB_PROC_EXPORT("USTAW_STATUS_ZMIENNEJ_KONFIG@FSSUC", yeb::config::Ustaw_status_zmiennej_konfig)
YEB_PROC_EXPORT("NAGRAJZMIENNA@FLUOUC", yeb::config::NAGRAJZMIENNA)
YEB_PROC_EXPORT("KONFIG_CACHE_INIT@F", yeb::config::Konfig_Cache_init)
YEB_PROC_EXPORT("KONFIG_CACHE_RELEASE@F", yeb::config::KONFIG_CACHE_RELEASE)

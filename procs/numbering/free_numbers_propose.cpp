#include <array>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/frame/frame.hpp"
#include "platform/log/debug_trace.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "procs/numbering/free_numbers_internal.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering::WOL2 {

using namespace detail;

namespace {

// The lowest number of a row that no row of the header table holds: raised past the
// highest number used inside the row. False when every number up to the row's end is used
// (the row is stale) or the table cannot be read.
bool lowest_free(const Zakres& z, LONG& od, LONG numer_do) {
    const HeaderKind& k = *header_kind(z.tabela);
    const HeaderScope s = header_scope(z, false);
    std::vector<db::Param> p = s.params;
    p.push_back(od);
    p.push_back(numer_do);
    const std::string num(k.numer);
    std::int32_t m = 0;
    if (db::EXECSQL_LONG(highest_sql(num, " FROM YEB." + std::string(k.table) + " WHERE " + s.where + " AND " +
                                              num + ">=? AND " + num + "<=?"),
                         m, p) != 0)
        return false;
    if (m != 0) od = m + 1;
    return od <= numer_do;
}

LONG from_database(SHORT typ, const std::string& seria, LONG data, LONG mag_firma, LONG magazyn) {
    const std::string schemat =
        shared::Grupa_konfiguracji::read([](const auto& g) { return g.SchematNumeracji.str(); });
    std::int32_t n = 0;
    const std::string s(text::clip(seria));
    if (db::EXECSQL_LONG("SELECT YEB.ProponujWolnyNumer(?,?,?,?,?,?,?)", n,
                         {text::upper(PobierzTabeleNaglowka(typ)), typ, s, data, magazyn, thread_flag(), schemat}) != 0) {
        log::DV("PK: Błąd numeracji dokumentu " + std::to_string(typ) + " " + s + " " + std::to_string(data) + " " +
                std::to_string(mag_firma) + " " + std::to_string(magazyn));
        return 0;
    }
    return n;
}

}  // namespace

LONG ProponujNumerZWolnych(SHORT typ, std::string seria, LONG data, LONG mag_firma, LONG magazyn) {
    frame::ProcedureFrame f("WOL::ProponujNumerZWolnych");
    if (!f || !open_wolne()) return 0;
    const BYTE kept = shared::Grupa_konfiguracji::read([](const auto& g) { return g.WolneNumeryKlienta; });
    if (kept != 1) return from_database(typ, seria, data, mag_firma, magazyn);

    const Zakres z = wyznacz_zakres(typ, seria, data, magazyn);
    // The rows whose window holds the date, in key order, read only as far as the first
    // that still has a free number (a long pool is not read whole for each proposal).
    if (!lock_scopes({&z})) {
        db::transactions().rollback();
        return 0;
    }
    auto& t = db::thread_table<dict::WolneRec>();
    std::vector<db::Value> params;
    std::string filter = scope_filter(z, params) + " AND WOL_DataOd<=? AND WOL_DataDo>=?";
    params.insert(params.end(), {db::Value(std::int64_t{data}), db::Value(std::int64_t{data})});
    db::View<dict::WolneRec> v(t, 0);
    if (!v.set_filter(std::move(filter), std::move(params)) || !v.open()) {
        db::transactions().rollback();
        return 0;
    }
    LONG found = 0;
    while (found == 0 && v.next()) {
        const dict::WolneRec r = t.rec;
        const db::ErrorState saved = db::thread_error();
        LONG od = r.WOL_NumerOd;
        const bool ok = lowest_free(z, od, r.WOL_NumerDo);
        db::thread_error() = saved;
        if (ok) found = od;
    }
    const auto e = db::ERRORCODE();
    v.close();
    if (found == 0 && e != 0 && e != db::kErrNoRecord) {
        db::transactions().rollback();
        return 0;
    }
    return found;
}

// The highest number of the buffer's header scope, the read of a proposal from the table.
struct FileMax {
    std::string sql;
    HeaderScope scope;
};
FileMax file_max(const HeaderKind& k, const HeaderFields& b) {
    FileMax m{{}, header_scope(k, b.typ, b.rok, b.miesiac, b.seria, b.magazyn, thread_flag() != 0)};
    m.sql = highest_sql(k.numer, " FROM YEB." + std::string(k.table) + " WHERE " + m.scope.where);
    return m;
}

// A proposal that finds nothing in the pool ends in the table's highest number, the common
// case: that read is sent along with the pool's, when both come under one lock, so the
// fall-back costs no round trip of its own.
void read_file_max_ahead(SHORT typ, const std::string& seria, LONG data, LONG magazyn) {
    if (!db::transactions().active()) return;
    const std::string tabela = PobierzTabeleNaglowka(typ);
    const HeaderKind* k = header_kind(tabela);
    HeaderTable* h = k != nullptr ? header_table(tabela) : nullptr;
    if (h == nullptr || !h->table().is_open()) return;
    const HeaderFields b = h->fields();
    const Zakres z = wyznacz_zakres(typ, seria, data, magazyn);
    if (header_lock_key(typ, b.rok, b.magazyn, b.seria) != scope_lock_key(z)) return;
    if (!lock_scopes({&z})) return;
    const FileMax m = file_max(*k, b);
    db::read_ahead(m.sql, m.scope.params);
}

LONG ProponujNumerZPliku(SHORT typ) {
    frame::ProcedureFrame f("WOL::ProponujNumerZPliku");
    if (!f || !open_wolne()) return 0;
    const std::string tabela = PobierzTabeleNaglowka(typ);
    HeaderTable* h = open_header_of(tabela);
    if (h == nullptr) return 0;
    const HeaderFields b = h->fields();
    h->set_number(0);
    if (!lock_header_scope(typ, b.rok, b.magazyn, b.seria)) {
        db::transactions().rollback();
        return 0;
    }
    const FileMax fm = file_max(*header_kind(tabela), b);
    std::int32_t m = 0;
    if (db::GETSQL_LONG(fm.sql, m, fm.scope.params) == 0) {
        db::transactions().rollback();
        return 0;
    }
    return m + 1;
}

namespace {

// Scopes whose pool held a row for the date at the last attempt to number in the database:
// their next few headers go the usual way at once, since the attempt costs them a statement
// (on PostgreSQL a round trip) for nothing while the pool has numbers to give.
struct PoolSeen {
    std::int64_t key = 0;
    int skips = 0;
};
constexpr int kSkipsAfterPool = 16;
thread_local std::array<PoolSeen, 8> t_pool_seen{};
thread_local std::size_t t_pool_next = 0;

bool skip_in_database(std::int64_t key) {
    for (PoolSeen& p : t_pool_seen)
        if (p.skips > 0 && p.key == key) {
            --p.skips;
            return true;
        }
    return false;
}

void note_pool(std::int64_t key) {
    t_pool_seen[t_pool_next++ % t_pool_seen.size()] = {key, kSkipsAfterPool};
}

}  // namespace

InDatabase add_numbered(SHORT typ, const std::string& seria, LONG data, LONG magazyn, HeaderTable& h,
                        bool& committed) {
    committed = false;
    auto& tm = db::transactions();
    if (!tm.active() || !h.adds_plainly() || !h.table().is_open() || !pools_kept_here()) return InDatabase::not_tried;
    const HeaderKind* k = header_kind(PobierzTabeleNaglowka(typ));
    if (k == nullptr) return InDatabase::not_tried;
    h.set_number(0);
    const HeaderFields b = h.fields();
    const Zakres z = wyznacz_zakres(typ, seria, data, magazyn);
    const std::int64_t key = scope_lock_key(z);
    // The pool and the header table must come under one lock for the choice to be the
    // proposal's.
    if (header_lock_key(typ, b.rok, b.magazyn, b.seria) != key || skip_in_database(key)) return InDatabase::not_tried;
    if (!lock_scopes({&z})) return InDatabase::failed;
    const FileMax m = file_max(*k, b);
    std::vector<db::Value> unused;
    const std::string pool =
        "SELECT 1 FROM YEB.Wolne WHERE " + scope_filter(z, unused) + " AND WOL_DataOd<=? AND WOL_DataDo>=?";
    std::vector<db::Param> pool_params = scope_params(z);
    pool_params.insert(pool_params.end(), {db::Param(data), db::Param(data)});
    const std::string next = m.sql + "+1";
    bool added = false;
    const bool ran = tm.write_and_commit(
        [&] { return h.table().add_chosen({k->numer, next, m.scope.params, pool, pool_params}, added); }, committed);
    if (!ran) return InDatabase::failed;
    if (added) return InDatabase::written;
    note_pool(key);
    return InDatabase::pool_holds;
}

LONG ProponujNumer(SHORT typ, std::string seria, LONG data, LONG mag_firma, LONG magazyn) {
    frame::ProcedureFrame f("WOL::ProponujNumer");
    if (!f || !open_wolne()) return 0;
    const bool was_active = db::transactions().active();
    const auto g = shared::Grupa_konfiguracji::read(
        [](const auto& g) { return std::pair{g.WolneNumeryKlienta, g.FirmaId}; });
    LONG n = 0;
    if (!(g.first == 1 && g.second == kFirmaBezWolnych)) {
        if (g.first == 1) read_file_max_ahead(typ, seria, data, magazyn);
        n = ProponujNumerZWolnych(typ, seria, data, mag_firma, magazyn);
    }
    if (was_active && !db::transactions().active()) return n;
    if (n != 0) {
        UsunZWolnych(g.second, typ, seria, data, n, mag_firma, magazyn);
        return n;
    }
    return ProponujNumerZPliku(typ);
}

}  // namespace yeb::numbering::WOL2

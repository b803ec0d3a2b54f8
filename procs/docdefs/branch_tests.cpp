/*
 * Decides branch questions in three ways: by SQL that the database answers with a number, by a
 * fixed switch over document kinds, and by reading one record through its key. The series,
 * warehouse and centre tests ask a cache first and go to the table only when the cache has no
 * entry. Those table reads share read_keeping_buffer, which puts the caller's record back. The
 * installed cache callbacks are shared state, copied under a mutex and called after it is
 * released. A query, frame or table that fails gives 0, the same answer as no.
 */
#include "procs/docdefs/branch_tests.hpp"

#include <mutex>
#include <utility>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/branches_tables.hpp"
#include "platform/dictionary/company_tables.hpp"
#include "platform/dictionary/goods_tables.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "procs/exports.hpp"
#include "shared/tgid.hpp"

namespace yeb::docdefs {
namespace {

std::mutex g_caches_mutex;
BranchCaches& caches() {
    static BranchCaches c;
    return c;
}
// Copies the callbacks under the lock and lets the caller run them without it, so a slow lookup
// does not hold up set_branch_caches, and a lookup already started keeps its own copy when the
// caches are replaced.
BranchCaches current_caches() {
    std::lock_guard l(g_caches_mutex);
    return caches();
}

// Reads a row by `key` with the buffer as `prepare` sets it, and gives the caller back
// their buffer and position: the kept row is read again by the primary key.
template <class R, class Prepare, class Test>
bool read_keeping_buffer(db::Table<R>& t, int key, Prepare&& prepare, Test&& test) {
    const R kept = t.save_buffer();
    t.clear();
    prepare(t.rec);
    // The test sees only a row that was found; a failed read answers false.
    const bool answer = t.get(key) && test(t.rec);
    t.restore_buffer(kept);
    // The first restore supplies the key fields this read needs to return to the caller's row. The
    // read can overwrite the buffer with the stored row, so the second restore is what keeps the
    // caller's unsaved changes.
    t.get(0);
    t.restore_buffer(kept);
    return answer;
}

// Asking for type 0 means any offline type: type 2 matches 0 and 2 but not 1. A centre of type 0
// is not offline and fails even when 0 is asked.
bool centre_matches(BYTE offline_type, BYTE asked) {
    if (offline_type == 0) return false;
    return asked == 0 || asked == offline_type;
}

}  // namespace

void set_branch_caches(BranchCaches c) {
    std::lock_guard l(g_caches_mutex);
    caches() = std::move(c);
}

// The node type is always part of the condition, so 0 finds only nodes of type 0 and does not mean
// any type.
BYTE CZYTOWAROFFLINE(LONG item, SHORT node_type) {
    const std::string t = std::to_string(node_type), i = std::to_string(item);
    const std::string sql = "SELECT CASE WHEN EXISTS( \n"
                            " SELECT * FROM YEB.KivraKonfig \n"
                            "   CROSS JOIN YEB.TwrKarty \n"
                            " WHERE KvK_Typ = " + t + " AND Twr_GIDNumer = " + i + " \n"
                            "   AND Twr_Oddzialowy > 0 AND YEB.CzyTowarWGrupie(" + i +
                            ",KvK_TwGNumer) = 'true' \n"
                            ") THEN 1 ELSE 0 END";
    std::int32_t v = 0;
    if (db::GETSQL_LONG(sql, v) == 0) return 0;
    return v != 0 ? 1 : 0;
}

// CASE takes the first condition that holds, so a warehouse that meets both gives 1, not 2. A node
// type of 0 or less drops the type filter from both conditions.
BYTE CZYMAGAZYNZAMOWIENOFFLINE(LONG warehouse, BYTE also_log, SHORT node_type) {
    const std::string w = std::to_string(warehouse);
    const std::string type = node_type > 0 ? " AND KvK_Typ = " + std::to_string(node_type) : "";
    std::string sql = "SELECT CASE WHEN EXISTS \n"
                      "( \n"
                      "    SELECT * FROM YEB.KivraKonfig WHERE KvK_MagZamNumer = " + w + type + " \n"
                      ") THEN 1 \n";
    if (also_log != 0)
        sql += "WHEN EXISTS \n"
               "( \n"
               "    SELECT * FROM YEB.KivraKonfig INNER JOIN YEB.KivraLog ON KvK_KivraId = KvL_KvkID \n"
               "    INNER JOIN YEB.Magazyny on KvL_ObiNumer = MAG_GIDNumer and KvL_ObiTyp = MAG_GIDTyp \n"
               "    WHERE MAG_Wewnetrzny=0 AND KvL_ObiTyp = 208 AND KvL_ObiNumer = " + w + type + " \n"
               ") THEN 2 \n";
    sql += "ELSE 0 END";
    std::int32_t v = 0;
    if (db::GETSQL_LONG(sql, v) == 0) return 0;
    return static_cast<BYTE>(v);
}

BYTE CZYODDZIALOFFLINETYP(LONG node, SHORT node_type) {
    frame::ProcedureFrame f("CzyOddzialOfflineTyp");
    if (!f) return 0;
    auto* t = db::open_table<dict::KivraKonfigRec>();
    if (t == nullptr) return 0;
    t->clear();
    t->rec.KvK_KivraId = node;
    return t->get(0) && t->rec.KvK_Typ == node_type ? 1 : 0;
}

// The sub-kind matters for two kinds only: 2033 with 13 and 1521 with 12 give 0, and with other
// sub-kinds they give 1.
BYTE CZYDOKUMENTOFFLINE(SHORT kind, SHORT sub_kind) {
    switch (kind) {
        case 2033: return sub_kind != 13 ? 1 : 0;
        case 1521: return sub_kind != 12 ? 1 : 0;
        case 1489: case 1497: case 1529: case 1600: case 1603: case 1604: case 1616: case 1617:
        case 1624: case 1625: case 2000: case 2001: case 2002: case 2008: case 2009: case 2010:
        case 2034: case 2035: case 2039: case 2041: case 2042: case 2043: case 2047: case 9472:
        case 9473:
            return 1;
        default: return 0;
    }
}

BYTE CZYSERIAOFFLINE(std::string series) {
    frame::ProcedureFrame f("CzySeriaOffline");
    if (!f) return 0;
    auto* t = db::open_table<dict::SerieRec>();
    if (t == nullptr) return 0;
    // The second clip is needed because the cut can end on a blank: "ABCD EF" is cut to "ABCD "
    // and must be looked up as "ABCD".
    const std::string name(text::clip(text::cut(text::clip(series), 5)));
    if (auto cached = current_caches().series_offline)
        if (auto flag = cached(name)) return *flag;
    return read_keeping_buffer(
               *t, 1, [&](dict::SerieRec& r) { r.Ser_Nazwa = name; },
               [](const dict::SerieRec& r) { return r.Ser_Offline != 0; })
               ? 1
               : 0;
}

BYTE CZYCENTRUMOFFLINE(LONG centre, std::optional<BYTE> type) {
    frame::ProcedureFrame f("CzyCentrumOffline");
    if (!f) return 0;
    const BYTE asked = type.value_or(0);
    auto* t = db::open_table<dict::FrmStrukturaRec>();
    if (t == nullptr) return 0;
    // A cached centre settles the answer, also when it does not match; the table is read only for
    // a centre the cache lacks.
    if (auto c = ext::find_centre(centre)) return centre_matches(c->offline_type, asked) ? 1 : 0;
    return read_keeping_buffer(
               *t, 0, [&](dict::FrmStrukturaRec& r) { r.FrS_Id = centre; },
               [&](const dict::FrmStrukturaRec& r) { return centre_matches(r.FrS_TypOddzialu, asked); })
               ? 1
               : 0;
}

BYTE CZYMAGAZYNOFFLINE(std::string warehouse_gid) {
    frame::ProcedureFrame f("CzyMagazynOffline");
    if (!f) return 0;
    auto* t = db::open_table<dict::MagazynyRec>();
    if (t == nullptr) return 0;
    // The cache is keyed by the identifier's raw bytes, so it is asked before they are split into
    // fields for the table key.
    if (auto cached = current_caches().warehouse_offline)
        if (auto flag = cached(warehouse_gid)) return *flag;
    const shared::TGID g = shared::TGID::from_string(warehouse_gid);
    return read_keeping_buffer(
               *t, 0,
               [&](dict::MagazynyRec& r) {
                   r.MAG_GIDTyp = g.GIDTyp;
                   r.MAG_GIDFirma = g.GIDFirma;
                   r.MAG_GIDNumer = g.GIDNumer;
                   r.MAG_GIDLp = g.GIDLp;
               },
               [](const dict::MagazynyRec& r) { return r.MAG_Offline != 0; })
               ? 1
               : 0;
}

}  // namespace yeb::docdefs

// The text after @ follows the parameters in order: L for LONG, S for SHORT, UC for BYTE, SB for a
// string, O before an optional one. Keep it in step with the signature.
YEB_PROC_EXPORT("CZYTOWAROFFLINE@FLS", yeb::docdefs::CZYTOWAROFFLINE)
YEB_PROC_EXPORT("CZYMAGAZYNZAMOWIENOFFLINE@FLUCS", yeb::docdefs::CZYMAGAZYNZAMOWIENOFFLINE)
YEB_PROC_EXPORT("CZYODDZIALOFFLINETYP@FLS", yeb::docdefs::CZYODDZIALOFFLINETYP)
YEB_PROC_EXPORT("CZYDOKUMENTOFFLINE@FSS", yeb::docdefs::CZYDOKUMENTOFFLINE)
YEB_PROC_EXPORT("CZYSERIAOFFLINE@FSB", yeb::docdefs::CZYSERIAOFFLINE)
YEB_PROC_EXPORT("CZYCENTRUMOFFLINE@FLOUC", yeb::docdefs::CZYCENTRUMOFFLINE)
YEB_PROC_EXPORT("CZYMAGAZYNOFFLINE@FSB", yeb::docdefs::CZYMAGAZYNOFFLINE)

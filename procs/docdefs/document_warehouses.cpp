// The warehouses a document uses, gathered from its items and header by its kind, and the
// warehouse list narrowed by up to two definitions and a document.
#include <algorithm>
#include <functional>
#include <span>

#include "platform/db/session.hpp"
#include "platform/dictionary/docdefs_tables.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/dictionary/goods_tables.hpp"
#include "platform/dictionary/production_tables.hpp"
#include "platform/dictionary/service_tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/frame/frame.hpp"
#include "procs/docdefs/kind_maps.hpp"
#include "procs/docdefs/warehouses.hpp"
#include "procs/docdefs/kind_lists.hpp"
#include "procs/exports.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::docdefs {
namespace {

using shared::TGID;

// The header R whose primary key column `number` is `n`, as the thread's buffer holds it
// or read by the key; the buffer and position are the caller's again afterwards.
template <class R>
std::optional<R> header(LONG R::*number, LONG n) {
    // A table that cannot be opened and a row that does not exist both give nullopt, so the header
    // rules below treat the two alike and add nothing.
    db::Table<R>* t = db::open_table<R>();
    if (t == nullptr) return std::nullopt;
    // The test for 0 is needed because an empty buffer also holds number 0 and would otherwise
    // pass for the wanted row.
    if (n != 0 && t->rec.*number == n) return t->rec;
    // The state is saved before the buffer is cleared for the key search and restored after the
    // row is copied out. Returning before restore_state would leave the caller on another row.
    const auto saved = t->save_state();
    t->rec = {};
    t->rec.*number = n;
    std::optional<R> r;
    if (t->get(0)) r = t->rec;
    t->restore_state(saved);
    return r;
}

// Runs a query whose four columns are type, company, number and Lp of a warehouse, in that order.
// `loaded` tells a failed statement from one that ran and found nothing, since both return an
// empty list.
std::vector<TGID> run(const std::string& sql, std::span<const db::Param> p, bool* loaded) {
    std::vector<TGID> rows;
    db::Lease l;
    db::Statement* st = l ? l->prepare(sql) : nullptr;
    *loaded = st != nullptr && st->execute(p);
    if (!*loaded) return rows;
    while (st->next_row())
        rows.push_back({static_cast<SHORT>(st->get_int(0)), static_cast<LONG>(st->get_int(1)),
                        static_cast<LONG>(st->get_int(2)), static_cast<SHORT>(st->get_int(3))});
    st->reset();
    return rows;
}

// Usable just in a statement that joins TwrKarty, which owns Twr_Typ. That is why the queries
// below add the join and this condition under the same flag.
const char* const kNotServices = " AND Twr_Typ NOT IN (4, 4, 4)";

// One source of a document's warehouses: 0 when it added, 1 when it loaded nothing.
// `failed` is set when a table cannot be opened or the statement fails.
LONG source_warehouses(const std::string& source, const TGID& doc, MozliweMagazynyQueue& wynik, bool filter,
                       bool& failed) {
    // The tables are opened up front, whichever source is asked for, so one that cannot be opened
    // fails the source before a statement runs.
    if (!db::open_tables<dict::MagNagRec, dict::RezerwacjeRec, dict::SrwZlcNagRec, dict::TrasElemRec,
                         dict::TraNagRec, dict::ZamElemRec, dict::ZamNagRec, dict::ZlcElemRec, dict::ZlcNagRec>()) {
        failed = true;
        return 1;
    }
    std::string sql;
    // Runs after the statement, if there is one. Its bool is the "something was loaded" flag: a
    // source without SQL has to set it, while a source with SQL has it set by run().
    std::function<void(std::vector<TGID>&, bool&)> header_rule;
    auto mag = [](SHORT t, LONG f, LONG n, SHORT l) { return TGID{t, f, n, l}; };
    if (source == "TRS") {
        sql = "SELECT Trs_MagTyp, Trs_MagFirma, Trs_MagNumer, Trs_MAGLp FROM YEB.TrasElem WHERE Trs_GIDTyp = ? "
              "AND Trs_GIDFirma = ? AND Trs_GIDNumer = ? AND Trs_MagTyp = 208 AND Trs_SubGIDLp > 0 "
              "GROUP BY Trs_MagTyp, Trs_MagFirma, Trs_MagNumer, Trs_MAGLp "
              "ORDER BY Trs_MagTyp, Trs_MagFirma, Trs_MagNumer, Trs_MAGLp";
        // The header adds one warehouse to those of the items. The kinds listed take the MagD
        // columns and the rest MagZ, so 1521 gives MagD and 1497 gives MagZ. A warehouse whose
        // type is not 208 is dropped here.
        header_rule = [&](std::vector<TGID>& rows, bool&) {
            auto h = header(&dict::TraNagRec::TrN_GIDNumer, doc.GIDNumer);
            if (!h) return;
            const bool target = kind_in(h->TrN_GIDTyp, {1489, 1521, 1312, 1617, 1089, 3344, 3377, 3376, 1490, 2009, 2041,
                                                   2044, 2042, 1832, 2045, 2013, 1624, 2002, 2008, 1836, 2047, 1528});
            const TGID w = target ? mag(h->TrN_MagDTyp, h->TrN_MagDFirma, h->TrN_MagDNumer, h->TrN_MagDLp)
                                  : mag(h->TrN_MagZTyp, h->TrN_MagZFirma, h->TrN_MagZNumer, h->TrN_MagZLp);
            if (w.GIDTyp == 208) rows.push_back(w);
        };
    } else if (source == "TRSMMWM" || source == "TRSMMPM" || source == "TRN") {
        // These sources have no statement, so finding the header is what counts as loading. A
        // header whose warehouse is not of type 208 still makes the source succeed, with nothing
        // added.
        header_rule = [&](std::vector<TGID>& rows, bool& found) {
            auto h = header(&dict::TraNagRec::TrN_GIDNumer, doc.GIDNumer);
            if (!h) return;
            found = true;
            const TGID w = source == "TRSMMPM" ? mag(h->TrN_MagDTyp, h->TrN_MagDFirma, h->TrN_MagDNumer, h->TrN_MagDLp)
                                               : mag(h->TrN_MagZTyp, h->TrN_MagZFirma, h->TrN_MagZNumer, h->TrN_MagZLp);
            if (w.GIDTyp == 208) rows.push_back(w);
        };
    } else if (source == "MAN") {
        header_rule = [&](std::vector<TGID>& rows, bool& found) {
            auto h = header(&dict::MagNagRec::MaN_GIDNumer, doc.GIDNumer);
            if (!h) return;
            found = true;
            if (h->MaN_TrMTyp == 208) rows.push_back(mag(h->MaN_TrMTyp, h->MaN_TrMFirma, h->MaN_TrMNumer, h->MaN_TrMLp));
        };
    } else if (source == "ZAE") {
        // With the filter on, the goods card is joined so that kNotServices can test its type.
        // Without it the join is left out, and items that have no goods card stay in the result.
        sql = std::string("SELECT ZaE_MagTyp, ZaE_MagFirma, ZaE_MagNumer, ZaE_MAGLp FROM YEB.ZamElem") +
              (filter ? " INNER JOIN YEB.TwrKarty ON Twr_GIDNumer = ZaE_TwrNumer" : "") +
              " WHERE ZaE_GIDTyp = ? AND ZaE_GIDFirma = ? AND ZaE_GIDNumer = ? AND ZaE_MagTyp = 208" +
              (filter ? kNotServices : "") +
              " GROUP BY ZaE_MagTyp, ZaE_MagFirma, ZaE_MagNumer, ZaE_MAGLp "
              "ORDER BY ZaE_MagTyp, ZaE_MagFirma, ZaE_MagNumer, ZaE_MAGLp";
        // Unlike the TRS rule, this one adds the header's warehouse without testing its type. A
        // header with no warehouse thus yields an entry with number 0 and Lp 0, which
        // document_warehouses takes as the sign to fall back on the node's warehouses.
        header_rule = [&](std::vector<TGID>& rows, bool&) {
            if (auto h = header(&dict::ZamNagRec::ZaN_GIDNumer, doc.GIDNumer))
                rows.push_back(mag(h->ZaN_MagTyp, h->ZaN_MagFirma, h->ZaN_MagNumer, h->ZaN_MagLp));
        };
    } else if (source == "REM") {
        sql = "SELECT ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp FROM YEB.RezMagazyny WHERE ReM_RezTyp = ? "
              "AND ReM_RezFirma = ? AND ReM_RezNumer = ? AND ReM_MagTyp = 208 "
              "GROUP BY ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp "
              "ORDER BY ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp";
    } else if (source == "REMZRD" || source == "REMZRDZLC") {
        // The filter reaches the goods card through ZamElem, the order items, so it applies to
        // REMZRD alone. REMZRDZLC shares the query text but ignores the filter.
        const bool f = filter && source == "REMZRD";
        sql = std::string("SELECT ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp FROM YEB.RezMagazyny") +
              (f ? " INNER JOIN YEB.ZamElem ON ZaE_GIDNumer = ReM_ZrdNumer AND ZaE_GIDLp = ReM_ZrdLp AND "
                   "ZaE_GIDTyp = ReM_ZrdTyp INNER JOIN YEB.TwrKarty ON Twr_GIDNumer = ZaE_TwrNumer"
                 : "") +
              " WHERE ReM_ZrdTyp = ? AND ReM_ZrdFirma = ? AND ReM_ZrdNumer = ? AND ReM_MagTyp = 208" +
              (f ? kNotServices : "") +
              " GROUP BY ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp "
              "ORDER BY ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp";
    } else if (source == "ZCE") {
        sql = "SELECT ZcE_MagTyp, ZcE_MagFirma, ZcE_MagNumer, ZcE_MAGLp FROM YEB.ZlcElem WHERE ZcE_GIDTyp = ? "
              "AND ZcE_GIDFirma = ? AND ZcE_GIDNumer = ? AND ZcE_MagTyp = 208 "
              "GROUP BY ZcE_MagTyp, ZcE_MagFirma, ZcE_MagNumer, ZcE_MAGLp "
              "ORDER BY ZcE_MagTyp, ZcE_MagFirma, ZcE_MagNumer, ZcE_MAGLp";
        // Two warehouses may come from one header: MagZ first, then MagD unless the header's kind
        // is 4240. Both go in untested, so an empty one can trigger the fallback as in ZAE.
        header_rule = [&](std::vector<TGID>& rows, bool&) {
            auto h = header(&dict::ZlcNagRec::ZcN_GIDNumer, doc.GIDNumer);
            if (!h) return;
            rows.push_back(mag(h->ZcN_MagZTyp, h->ZcN_MagZFirma, h->ZcN_MagZNumer, h->ZcN_MagZLp));
            if (h->ZcN_GIDTyp != 4240)
                rows.push_back(mag(h->ZcN_MagDTyp, h->ZcN_MagDFirma, h->ZcN_MagDNumer, h->ZcN_MagDLp));
        };
    } else if (source == "ZRM") {
        sql = "SELECT ZRM_MagTyp, ZRM_MagFirma, ZRM_MagNumer, ZRM_MAGLp FROM YEB.ZrnMaterialy WHERE ZRM_ZrNTyp = ? "
              "AND ZRM_ZrNFirma = ? AND ZRM_ZrNNumer = ? AND ZRM_MagTyp = 208 "
              "GROUP BY ZRM_MagTyp, ZRM_MagFirma, ZRM_MagNumer, ZRM_MAGLp "
              "ORDER BY ZRM_MagTyp, ZRM_MagFirma, ZRM_MagNumer, ZRM_MAGLp";
        header_rule = [&](std::vector<TGID>& rows, bool&) {
            if (auto h = header(&dict::ZlcRemNagRec::ZrN_GIDNumer, doc.GIDNumer))
                rows.push_back(mag(h->ZrN_MagTyp, h->ZrN_MagFirma, h->ZrN_MagNumer, h->ZrN_MagLp));
        };
    } else if (source == "REMZRDZRM") {
        // Reservations point at the material lines and not at the document, so the document's
        // identifier is matched in ZrnMaterialy and the join leads from there to the reservations.
        sql = "SELECT ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp FROM YEB.RezMagazyny JOIN YEB.ZrnMaterialy "
              "ON ReM_ZrdTyp = ZRM_GIDTyp AND ReM_ZrdNumer = ZRM_GIDNumer WHERE ZRM_ZrNTyp = ? AND ZRM_ZrNFirma = ? "
              "AND ZRM_ZrNNumer = ? AND ZRM_MagTyp = 208 GROUP BY ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp "
              "ORDER BY ReM_MagTyp, ReM_MagFirma, ReM_MagNumer, ReM_MagLp";
    } else if (source == "BSM") {
        // The query selects no company or Lp column from BstMagazyny, so the configured company
        // and a literal 0 fill those places and run() can read its usual four columns.
        const LONG company = shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
        sql = "SELECT BsM_MagTyp, " + std::to_string(company) +
              ", BsM_MagNumer, 0 FROM YEB.BstMagazyny WHERE BsM_BsNID = ? AND BsM_MagTyp = 208 "
              "ORDER BY BsM_MagNumer";
    } else if (source == "SZN") {
        // The header stores a bare warehouse number, completed here with type 208, the configured
        // company and Lp 0. Number 0 means no warehouse: the source then succeeds without adding
        // one.
        header_rule = [&](std::vector<TGID>& rows, bool& found) {
            auto h = header(&dict::SrwZlcNagRec::SZN_Id, doc.GIDNumer);
            if (!h) return;
            found = true;
            if (h->SZN_MagNumer != 0) {
                const LONG company = shared::Grupa_konfiguracji::read([](const auto& g) { return g.FirmaId; });
                rows.push_back(mag(208, company, h->SZN_MagNumer, 0));
            }
        };
    } else {
        return 1;
    }
    std::vector<TGID> rows;
    bool counts = false;
    if (!sql.empty()) {
        // The parameters must match the placeholders of the chosen statement: BSM has one, the
        // document number, and the other statements have three in the order type, company, number.
        const db::Param by_gid[] = {doc.GIDTyp, doc.GIDFirma, doc.GIDNumer};
        const db::Param by_number[] = {doc.GIDNumer};
        rows = source == "BSM" ? run(sql, by_number, &counts) : run(sql, by_gid, &counts);
        if (!counts) {  // a statement that fails adds nothing, not even the header's
            failed = true;
            return 1;
        }
    }
    // Header warehouses are appended after those of the items, so a header that repeats an item's
    // warehouse is dropped by the check below and the items' order stands.
    if (header_rule) header_rule(rows, counts);
    if (!counts) return 1;
    // The queue is shared by the sources of a document, so this check also drops what an earlier
    // source added, such as a REMZRD warehouse already found by ZAE.
    for (const auto& w : rows)
        if (!wynik.holds(w)) {
            MozliweMagazynyQueue::Entry e;
            e.GGID = w;
            wynik.entries.push_back(e);
        }
    return 0;
}

}  // namespace

// Replaces the contents of `wynik` with the warehouses of one document. A source that fails does
// not stop the others: the result is false, but what they found stays in the queue.
bool document_warehouses(const std::string& gid, LONG typDokumentu, LONG frsId, MozliweMagazynyQueue& wynik,
                         BYTE filtr) {
    wynik.entries.clear();
    const TGID doc = TGID::from_string(gid);
    // A document kind of 0 stands for the kind inside the identifier. The mapped kind matters in
    // two places: it picks the source for kind 1600 and is handed to append_node_warehouses in the
    // fallback.
    const LONG mapped = DokMapTypDokumentuMagazyny(typDokumentu != 0 ? typDokumentu : doc.GIDTyp);
    std::vector<std::string> sources;
    bool fallback = false;
    const LONG k = doc.GIDTyp;
    // The kind in the identifier picks the sources, except that 1600 depends on the mapped kind as
    // well: 1600 reads TRS, 1089 reads TRSMMPM, 1601 reads TRSMMWM and another value reads
    // nothing. A kind not listed leaves the sources empty, which gives an empty queue and true.
    if (kind_in(k, {1489, 1497, 1490, 1498, 1521, 1529, 2001, 2009, 2033, 2041, 2036, 2044, 2034, 2042, 1616, 1624,
               1617, 1625, 1312, 1824, 1320, 1832, 2037, 2005, 2045, 2013, 2000, 2008, 2002, 2010, 1828, 1836,
               1520, 1528}))
        sources = {"TRS"};
    else if (k == 1600)
        sources = mapped == 1600 ? std::vector<std::string>{"TRS"}
                  : mapped == 1089 ? std::vector<std::string>{"TRSMMPM"}
                  : mapped == 1601 ? std::vector<std::string>{"TRSMMWM"}
                                   : std::vector<std::string>{};
    else if (k == 1603) sources = {"TRSMMWM"};
    else if (k == 1604) sources = {"TRSMMPM"};
    else if (kind_in(k, {960, 9344, 9472, 8832, 8960, 9473})) sources = {"ZAE", "REMZRD"}, fallback = true;
    else if (kind_in(k, {2576, 2592})) sources = {"REM"}, fallback = true;
    else if (kind_in(k, {4192, 4208})) sources = {"ZCE", "REMZRDZLC"}, fallback = true;
    else if (kind_in(k, {4345, 4346})) sources = {"ZRM", "REMZRDZRM"}, fallback = true;
    else if (kind_in(k, {1601, 1089, 1602})) sources = {"MAN"};
    else if (k == 2004) sources = {"TRN"};
    else if (k == 14448) sources = {"BSM"};
    else if (k == 4700) sources = {"SZN"};
    bool failed = false;
    for (const auto& s : sources) source_warehouses(s, doc, wynik, filtr != 0, failed);
    auto without_warehouse = [](const MozliweMagazynyQueue::Entry& e) {
        return e.GGID.GIDNumer == 0 && e.GGID.GIDLp == 0;
    };
    // The node's warehouses are added when some entry has number 0 and Lp 0, for the kinds that
    // allow it. This test must precede the erase below, which removes those very entries.
    if (fallback && std::any_of(wynik.entries.begin(), wynik.entries.end(), without_warehouse))
        append_node_warehouses(mapped, frsId, wynik, 0);
    std::erase_if(wynik.entries, without_warehouse);
    // Codes are filled in last, so they also reach the fallback's entries. A warehouse that
    // find_warehouse does not know keeps the SKOD it had.
    for (auto& e : wynik.entries)
        if (auto w = find_warehouse(e.GGID)) e.SKOD = w->Kod;
    return !failed;
}

// The return value is 0 on each path, so the outcome is to be read from `wynik`. If the frame
// cannot be set up, the queue is left as the caller passed it.
LONG DokMagazynyDokumentu(std::string gid, std::optional<LONG> typDokumentu, LONG frsId,
                          MozliweMagazynyQueue& wynik, std::optional<BYTE> filtrTypuTowaru) {
    frame::ProcedureFrame f("DokMagazynyDokumentu");
    if (!f) return 0;
    document_warehouses(gid, typDokumentu.value_or(0), frsId, wynik, filtrTypuTowaru.value_or(0));
    return 0;
}

// Builds the list in up to three steps: the first definition with its optional partner, then a
// second definition, then a document. Each later step compares the list so far with a new one and
// writes the outcome back to `wynik`.
LONG DokWczytajMagazyny(LONG typDokumentu, LONG frsId, LONG frsIdW, MozliweMagazynyQueue& wynik,
                        std::optional<std::string> gid, std::optional<LONG> typDrugi,
                        std::optional<LONG> frsIdDrugi, std::optional<BYTE> wlasnyWezel) {
    frame::ProcedureFrame f("DokWczytajMagazyny");
    if (!f) return 0;
    const BYTE own = wlasnyWezel.value_or(0);
    const std::string doc = gid.value_or(std::string());
    MozliweMagazynyQueue first;
    append_node_warehouses(typDokumentu, frsId, first, own);
    // A partner counts when both ids are set and differ. With 12 and 12, or 12 and 0, the first
    // list is taken alone and appended to whatever `wynik` already holds.
    if (frsId != 0 && frsIdW != 0 && frsIdW != frsId) {
        MozliweMagazynyQueue second;
        append_node_warehouses(typDokumentu, frsIdW, second, own);
        compare_warehouse_lists(first, second, &wynik);
    } else {
        wynik.entries.insert(wynik.entries.end(), first.entries.begin(), first.entries.end());
    }
    // Both the second kind and its definition must be non-zero. Here and below `wynik` is passed
    // as input and as output of the comparison.
    if (typDrugi.value_or(0) != 0 && frsIdDrugi.value_or(0) != 0) {
        MozliweMagazynyQueue other;
        append_node_warehouses(*typDrugi, *frsIdDrugi, other, own);
        compare_warehouse_lists(wynik, other, &wynik);
    }
    // What matters is that frsIdDrugi was passed, not its value: 0 skips the step above but still
    // lets the document narrow the list. An omitted frsIdDrugi leaves the document unused.
    if (frsIdDrugi && !doc.empty() && TGID::from_string(doc).GIDTyp != 0) {
        MozliweMagazynyQueue used;
        // The zeros make the document count by its own kind, with no definition for the fallback
        // and no goods filter.
        document_warehouses(doc, 0, 0, used, 0);
        compare_warehouse_lists(wynik, used, &wynik);
    }
    return 0;
}

}  // namespace yeb::docdefs

YEB_PROC_EXPORT("DOKMAGAZYNYDOKUMENTU@FSBOLL20MOZLIWEMAGAZYNYQUEUEOUC", yeb::docdefs::DokMagazynyDokumentu)
YEB_PROC_EXPORT("DOKWCZYTAJMAGAZYNY@FLLL20MOZLIWEMAGAZYNYQUEUEOSBOLOLOUC", yeb::docdefs::DokWczytajMagazyny)

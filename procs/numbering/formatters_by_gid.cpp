// A document's number from its identifier alone (FORMATUJNUMERDOK): the kind chooses the
// header table and how its row is found, the row is read into the thread's record buffer
// of that table, and the number is made by the formatter of its kind. The caller's buffer
// and position of every table read are put back afterwards, so a number can be asked for in
// the middle of work on a record of the same table.
#include <functional>
#include <initializer_list>
#include <optional>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/crm_tables.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/dictionary/ledger_tables.hpp"
#include "platform/dictionary/production_tables.hpp"
#include "platform/dictionary/service_tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "procs/exports.hpp"
#include "procs/numbering/formatters.hpp"
#include "procs/numbering/formatters_context.hpp"
#include "procs/numbering/header_kinds.hpp"
#include "shared/tgid.hpp"

namespace yeb::numbering {

namespace {

using shared::TGID;
using Where = std::pair<std::string, std::vector<db::Value>>;

// Looks the column up by name in the table's definition and answers 0 when the table has no such
// column, so one block reader serves headers that lack some of the parts.
template <class R>
std::int64_t num(const R& r, std::string_view column) {
    const int i = R::def().column_index(column);
    return i < 0 ? 0 : R::def().columns()[i].value(&r).integer();
}
// The text counterpart of num: a column the table does not have reads as an empty string.
template <class R>
std::string str(const R& r, std::string_view column) {
    const int i = R::def().column_index(column);
    return i < 0 ? std::string() : std::string(R::def().columns()[i].value(&r).text());
}

// The header's number block, `bytes` of it (a shorter hand-over drops the trailing kind).
template <class R>
std::string block(const R& r, std::string_view table, std::size_t bytes = 0) {
    // The result is dereferenced at once, so `table` must be a name that header_of knows. The two
    // callbacks let number_block fetch parts by column name without knowing the record type.
    const HeaderKind* k = header_of(table);
    std::string b = number_block(
        k->blok, [&](std::string_view c) { return num(r, c); },
        [&](std::string_view c) { return str(r, c); });
    // This only shortens. With 13, a 15-byte block loses its last two bytes, a block of 13 or less
    // stays as it is, and 0 asks for the whole block.
    if (bytes != 0 && b.size() > bytes) b.resize(bytes);
    return b;
}

// The values must stay in the order of the placeholders: kind, company, number, line. The prefix
// is pasted into the SQL text, so it has to be a constant from the code; only the identifier's
// parts travel as parameters. For "TrN" the condition starts TrN_GIDTyp=? AND TrN_GIDFirma=?.
Where by_gid(std::string_view prefix, const TGID& g) {
    const std::string p(prefix);
    return {p + "_GIDTyp=? AND " + p + "_GIDFirma=? AND " + p + "_GIDNumer=? AND " + p + "_GIDLp=?",
            {std::int64_t{g.GIDTyp}, std::int64_t{g.GIDFirma}, std::int64_t{g.GIDNumer},
             std::int64_t{g.GIDLp}}};
}
// For tables keyed by a single number. As in by_gid, the column name becomes part of the SQL text
// and only the id is a parameter.
Where by_id(std::string_view column, LONG id) {
    return {std::string(column) + "=?", {std::int64_t{id}}};
}

// Reads the row `w` selects into the thread's buffer of R, makes the text of it, and puts the
// caller's buffer and position back. nullopt when there is no such row.
template <class R, class Make>
std::optional<std::string> around(const Where& w, Make&& make) {
    // The view below reads into this same record, so the state has to be saved before the view is
    // made.
    auto& t = db::thread_table<R>();
    const auto saved = t.save_state();
    std::optional<std::string> out;
    {
        // The inner block ends the view's life before the state is restored, so nothing of the
        // view is left to touch the buffer afterwards.
        db::View<R> v(t, 0);
        // `make` runs only when a row was read, and only for the first one. It must run here,
        // before the restore: the formatters without arguments take their parts from the thread's
        // buffer, which holds the wanted row only now.
        if (v.set_filter(w.first, w.second) && v.open() && v.next()) out = make(t.rec);
        v.close();
    }
    t.restore_state(saved);
    return out;
}

// The row of R that `w` selects, without keeping it in the buffer: one of its columns.
template <class R>
std::optional<LONG> column_of(const Where& w, std::string_view column) {
    // The value leaves through the captured variable, and the callback's empty string is dropped.
    // No row gives nullopt, while a row without the named column gives 0, because num answers
    // that.
    std::optional<LONG> out;
    around<R>(w, [&](const R& r) {
        out = static_cast<LONG>(num(r, column));
        return std::string();
    });
    return out;
}

bool in(SHORT k, std::initializer_list<int> kinds) {
    for (int x : kinds)
        if (k == x) return true;
    return false;
}

// Opens the header tables before the kind is looked at, so one table that fails to open stops
// numbering for every kind. The second group is tried only if the first one opened. A new table
// used by text_of through around belongs in this list.
bool open_all() {
    return db::open_tables<
               dict::BilansOtwarciaNagRec, dict::BilansOtwarciaSElemRec, dict::BudzetPrjNagRec,
               dict::CRMWizytyNagRec, dict::ImpNagRec, dict::ImtNagRec, dict::KBNNagRec,
               dict::KompNagRec, dict::MagNagRec, dict::MemNagRec, dict::PikNagRec,
               dict::PlanNagRec, dict::PreliminarzRec, dict::ProdPlanyRec, dict::ProdTechnologiaRec,
               dict::ProdZleceniaRec, dict::ProlongNagRec, dict::RozniceKursoweRec, dict::SadNagRec,
               dict::SrwZlcCzynnosciRec, dict::SrwZlcNagRec, dict::SrwZlcSkladnikiRec,
               dict::TraNagRec, dict::UmlNagRec, dict::UmwNagRec, dict::UpoNagRec,
               dict::WysPaczkiRec, dict::WysylkiRec, dict::ZrnMaterialyRec, dict::ZamNagRec,
               dict::ZapisyRec, dict::ZlcNagRec, dict::ZlcRemNagRec>() &&
           db::open_tables<dict::SrtHistNagRec, dict::ZlecWewNagRec, dict::PodNagRec,
                           dict::DziennikRec, dict::ZestKsNagRec, dict::ReklNagRec,
                           dict::PrzelewyNagRec>();
}

// A short-layout header found by its id: its block (13 bytes) under a fixed kind.
template <class R>
std::optional<std::string> short_by_id(std::string_view table, LONG id, SHORT kind) {
    // The id column's name comes from the header's own description, so the caller gives only the
    // table name. The record type R and `table` must mean the same table, since the row is read by
    // one and the block is built by the other.
    return around<R>(by_id(header_of(table)->id, id), [&](const R& r) {
        return FORMATUJNUMERDOKUMENTU(block(r, table, 13), kind, {}, {});
    });
}

// The production order `id`, with the prefix of its variant.
std::optional<std::string> production_order(LONG id) {
    // The variant in the row decides the kind, not the kind that was asked for: an order with
    // PZL_Wariant 0 is formatted as 14343 even when the identifier said 14350.
    return around<dict::ProdZleceniaRec>(by_id("PZL_Id", id), [](const dict::ProdZleceniaRec& r) {
        return FORMATUJNUMERDOKUMENTU(block(r, "ProdZlecenia", 15),
                                      r.PZL_Wariant != 0 ? 14350 : 14343, {}, {});
    });
}

// The text of the header of `g` of kind k; nullopt when a row was not found, "\x02" for a
// kind without a table.
constexpr const char* kUnknownKind = "\x02";

// A chain of tests in which the first match returns. Most branches read one row through around.
// Where the formatter gets its kind from the row, `k` only chooses the table; where a table serves
// several kinds without such a column, `k` or a constant is passed on. `lp` matters only to the
// opening-balance kinds.
std::optional<std::string> text_of(SHORT k, const TGID& g, std::optional<SHORT> lp) {
    using namespace dict;
    // Tables keyed by a single id use just this part, so the identifier's company and line have no
    // effect there.
    const LONG n = g.GIDNumer;
    if (in(k, {1312, 1320, 1489, 1490, 1497, 1498, 1520, 1521, 1528, 1529, 1600, 1603, 1604, 1616,
               1617, 1624, 1625, 1824, 1828, 1832, 1836, 1968, 2000, 2001, 2002, 2003, 2004, 2005,
               2009, 2013, 2033, 2034, 2035, 2036, 2037, 2039, 2041, 2042, 2043, 2044, 2045, 2047}))
        return around<TraNagRec>(by_gid("TrN", g), [](const TraNagRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "TraNag"), r.TrN_GIDTyp, r.TrN_SpiTyp, {});
        });
    if (in(k, {1089, 1093, 1601, 1602, 1605}))
        return around<MagNagRec>(by_gid("MaN", g), [](const MagNagRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "MagNag"), r.MaN_GIDTyp, {}, {});
        });
    // The row is found by the identifier's kind but formatted by the order type and state stored
    // in it, so `k` itself does not reach the formatter.
    if (in(k, {960, 8832, 8960, 9344, 9472, 9473, 10880, 11008, 11392, 11520, 11521}))
        return around<ZamNagRec>(by_gid("ZaN", g), [](const ZamNagRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "ZamNag"), r.ZaN_ZamTyp, r.ZaN_Stan, {});
        });
    if (in(k, {4192, 4208, 4240}))
        return around<ZlcNagRec>(by_gid("ZcN", g), [](const ZlcNagRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "ZlcNag", 13), r.ZcN_GIDTyp, {}, {});
        });
    if (in(k, {3344, 3352}))
        return around<ImpNagRec>(by_gid("ImN", g), [](const ImpNagRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "ImpNag"), r.ImN_GIDTyp, {}, {});
        });
    if (in(k, {3376, 3377, 3378, 3379, 3386, 3387}))
        return around<SadNagRec>(by_gid("SaN", g), [](const SadNagRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "SadNag"), r.SaN_GIDTyp, {}, {});
        });
    // Takes two reads: the material row names its repair-order header, and the number is that
    // header's.
    if (k == 4350) {
        TGID m = g;
        m.GIDLp = 0;
        std::optional<TGID> header;
        // The empty string returned here only signals that the row exists; what is wanted is
        // `header`, set on the way. When around gives a value the callback has run, so `*header`
        // below is always filled.
        if (!around<ZrnMaterialyRec>(by_gid("ZRM", m), [&](const ZrnMaterialyRec& r) {
                header = TGID{r.ZRM_ZrNTyp, r.ZRM_ZrNFirma, r.ZRM_ZrNNumer, 0};
                return std::string();
            }))
            return std::nullopt;
        return around<ZlcRemNagRec>(by_gid("ZrN", *header), [](const ZlcRemNagRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "ZlcRemNag", 13), r.ZrN_GIDTyp, {}, {});
        });
    }
    // The formatter has no arguments: it reads the SrtHistNag buffer, which around has filled and
    // not yet put back. The other branches that call a formatter without arguments inside around
    // rely on the same thing.
    if (in(k, {2048, 2064, 2080, 2096, 2112, 2128, 2144, 2160, 2176, 2192,
               2224, 2288, 2304, 2432, 2496, 2532, 2548, 2552, 2556, 6208}))
        return around<SrtHistNagRec>(by_gid("SHN", g),
                                     [](const auto&) { return FORMATUJNUMERDOKUMENTUSRT(); });
    if (in(k, {4144, 4145, 4146}))
        return around<MemNagRec>(by_gid("MEN", g),
                                 [](const auto&) { return FORMATUJNUMERDOKUMENTUMEM(); });
    if (in(k, {2976, 2977}))
        return around<PikNagRec>(by_gid("PIK", g),
                                 [](const auto&) { return FORMATUJNUMERDOKUMENTUPIK(); });
    if (in(k, {2832, 2833}))
        return around<UpoNagRec>(by_gid("UPN", g),
                                 [](const auto&) { return FORMATUJNUMERUPOMNIENIA(); });
    // The row must match on ZWN_Id as well as on the four identifier columns. The extra condition
    // goes to the front of the text, so its value must go to the front of the parameters too, or
    // every placeholder would get its neighbour's value.
    if (k == 4336) {
        Where w = by_gid("ZWN", g);
        w.first = "ZWN_Id=? AND " + w.first;
        w.second.insert(w.second.begin(), std::int64_t{n});
        return around<ZlecWewNagRec>(
            w, [](const auto&) { return FORMATUJNUMERZLECENIAWEWNETRZNEGO(); });
    }
    if (in(k, {2768, 6272, 6400, 6402, 7686, 7689, 7691, 7692, 7693, 7696, 7697, 7698}))
        return around<PodNagRec>(by_gid("PDN", g),
                                 [](const auto&) { return FORMATUJNUMERDOKUMENTUDEKL(); });
    // The three kinds share one table, and the row is not asked which it is, so the requested kind
    // is handed on to the formatter.
    if (in(k, {14340, 14349, 14370}))
        return short_by_id<ProdTechnologiaRec>("ProdTechnologia", n, k);
    if (in(k, {14343, 14350})) return production_order(n);
    // These kinds have no number of their own and get that of the production order above them. The
    // array is indexed by k - 14344, so its order must follow the kinds: 14344 gives index 0 and
    // starts from a process, 14345 gives 1 and joins up from PCZ_Id, 14346 gives 2 and joins up
    // from PZA_Id.
    if (in(k, {14344, 14345, 14346})) {
        static constexpr const char* kOrderOf[] = {
            "select PPC_Zlecenie from YEB.ProdProcesy where PPC_Id=?",
            "select PPC_Zlecenie from YEB.ProdProcesy, YEB.ProdCzynnosci where PPC_Id=PCZ_Proces "
            "and PCZ_Id=?",
            "select PPC_Zlecenie from YEB.ProdProcesy, YEB.ProdCzynnosci, YEB.ProdZasoby where "
            "PPC_Id=PCZ_Proces "
            "and PCZ_Id=PZA_Czynnosc and PZA_Id=?"};
        // No parent order means no number: nullopt here ends as return code 1 in FormatujNumerDok.
        auto v = db::query_value(kOrderOf[k - 14344], {n});
        if (!v) return std::nullopt;
        return production_order(static_cast<LONG>(db::value_integer(*v)));
    }
    if (k == 14360) return short_by_id<ProdPlanyRec>("ProdPlany", n, 14360);
    if (k == 14347) return short_by_id<PlanNagRec>("PlanNag", n, 14347);
    if (k == 434)
        return around<KompNagRec>(by_id("KMN_Id", n),
                                  [](const auto&) { return FORMATUJNUMERKMN(); });
    if (k == 435) return short_by_id<RozniceKursoweRec>("RozniceKursowe", n, 435);
    if (in(k, {7680, 7681, 7682, 7683})) {
        // The opening balance is formatted in its own buffers, which keep what it leaves.
        auto& h = db::thread_table<BilansOtwarciaNagRec>();
        h.rec.BON_GIDTyp = g.GIDTyp, h.rec.BON_GIDFirma = g.GIDFirma,
        h.rec.BON_GIDNumer = g.GIDNumer, h.rec.BON_GIDLp = g.GIDLp;
        auto& s = db::thread_table<BilansOtwarciaSElemRec>();
        s.rec.BOS_ObiTyp = g.GIDTyp, s.rec.BOS_ObiFirma = g.GIDFirma,
        s.rec.BOS_ObiNumer = g.GIDNumer, s.rec.BOS_ObiLp = g.GIDLp;
        // FORMATUJNUMERBOS sets the four BOS_Obi columns again from its argument but leaves
        // BOS_PodLp alone before its read, so a value put here is still in the buffer when the
        // element is looked up. Without `lp` the buffer keeps the value it had.
        if (lp) s.rec.BOS_PodLp = *lp;
        std::string t = FORMATUJNUMERBOS(g.to_string());
        return t == "?" ? FORMATUJNUMERBO() : t;
    }
    if (k == 4700) return short_by_id<SrwZlcNagRec>("SrwZlcNag", n, 4700);
    // A component (4703) or an activity (4702) is numbered as its service order: the first read
    // gets the order's id from SZS_SZNId or SZC_SZNId, the second formats that order under 4700.
    if (k == 4703 || k == 4702) {
        const std::optional<LONG> header =
            k == 4703 ? column_of<SrwZlcSkladnikiRec>(by_id("SZS_Id", n), "SZS_SZNId")
                      : column_of<SrwZlcCzynnosciRec>(by_id("SZC_Id", n), "SZC_SZNId");
        if (!header) return std::nullopt;
        return short_by_id<SrwZlcNagRec>("SrwZlcNag", *header, 4700);
    }
    if (k == 2600)
        return around<UmlNagRec>(by_id("ULN_Id", n), [](const UmlNagRec& r) {
            return FORMATUJNUMERDOKUMENTUUML(block(r, "UmlNag"), std::nullopt, std::nullopt);
        });
    if (k == 2650)
        return around<ImtNagRec>(by_id("ITN_Id", n), [](const ImtNagRec& r) {
            // Builds a 12-byte block by hand: the year in 2 bytes, low byte first, the series in 6
            // (at most 5 characters, then zeros), and the number in 4, low byte first. Year 2024
            // is 0x07E8 and goes in as E8 07; number 300 is 0x012C and goes in as 2C 01 00 00.
            std::string gr;
            gr.push_back(static_cast<char>(r.ITN_Rok & 0xff)),
                gr.push_back(static_cast<char>((r.ITN_Rok >> 8) & 0xff));
            std::string s = text::cut(r.ITN_Seria, 5);
            s.resize(6, '\0');
            gr += s;
            for (int i = 0; i < 4; ++i)
                gr.push_back(
                    static_cast<char>((static_cast<std::uint32_t>(r.ITN_Numer) >> (8 * i)) & 0xff));
            return FORMATUJNUMERDOKUMENTUIMT(gr);
        });
    if (k == 432)
        return around<DziennikRec>(by_gid("DZI", g), [](const auto&) { return FORMATUJNUMER(); });
    // The number is stored ready-made as text in the row, so no formatter is called.
    if (k == 2784)
        return around<ZestKsNagRec>(by_gid("ZKN", g),
                                    [](const ZestKsNagRec& r) { return r.ZKN_Numer; });
    if (k == 784)
        return around<ZapisyRec>(by_gid("KAZ", g), [](const ZapisyRec& r) {
            // The entry's number depends on its cash report, whose identifier is passed on as
            // text. FORMATUJNUMERZAPISU also reads KAZ_RBO from the Zapisy buffer, so it has to be
            // called while around still holds this entry.
            const TGID report{r.KAZ_KRPTyp, r.KAZ_KRPFirma, r.KAZ_KRPNumer, r.KAZ_KRPLp};
            return FORMATUJNUMERZAPISU(r.KAZ_Rok, r.KAZ_Symbol, report.to_string(), r.KAZ_NrRaportu,
                                       "");
        });
    if (k == 3584 || k == 3585)
        return around<ReklNagRec>(by_id("ReN_Id", n), [](const ReklNagRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "ReklNag"), r.ReN_Typ, {}, {});
        });
    if (k == 4608) return short_by_id<KBNNagRec>("KBNNag", n, 4608);
    if (k == 4595) return short_by_id<BudzetPrjNagRec>("BudzetPrjNag", n, 4595);
    if (k == 880)
        return around<PrzelewyNagRec>(by_id("PRZ_Id", n),
                                      [](const auto&) { return FORMATUJNUMERPACZKIPRZELEWU(); });
    // Found by WYS_GIDNumer alone, unlike the other tables with an identifier; the kind is then
    // taken from the row.
    if (k == 337)
        return around<WysylkiRec>(by_id("WYS_GIDNumer", n), [](const WysylkiRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "Wysylki"), r.WYS_GIDTyp, {}, {});
        });
    if (k == 340)
        return around<WysPaczkiRec>(by_id("WPA_Id", n), [](const WysPaczkiRec& r) {
            return FORMATUJNUMERDOKUMENTU(block(r, "WysPaczki"), 340, {}, {});
        });
    if (k == 4180) return short_by_id<CRMWizytyNagRec>("CRMWizytyNag", n, 4180);
    if (k == 4800) return short_by_id<UmwNagRec>("UmwNag", n, 4800);
    if (k == 7942 || k == 7943)
        return around<ProlongNagRec>(by_id("PRN_Id", n),
                                     [](const auto&) { return FORMATUJNUMERPROLONGATY(); });
    if (k == 7684 || k == 7690)
        return around<PreliminarzRec>(by_gid("PRE", g),
                                      [](const auto&) { return FORMATUJNUMERPRELIMINARZA(); });
    // Kept apart from nullopt so that the caller can tell a kind nobody handles from a row that is
    // not there.
    return std::string(kUnknownKind);
}

// What the number formatter's markers read of the thread's three trade-header buffers.
template <class R>
std::optional<TradeHeaderMarks> marks_of() {
    const auto& r = db::thread_table<R>().rec;
    // Number and kind both 0 mean an empty buffer. The buffers are read live, so a call made while
    // around holds a TraNag row sees the marks of that row, not those of the caller's.
    if (r.TrN_GIDNumer == 0 && r.TrN_GIDTyp == 0) return std::nullopt;
    return TradeHeaderMarks{r.TrN_GIDTyp, r.TrN_ZwrTyp, r.TrN_ZwrNumer, r.TrN_Znacznik};
}
// The order is fixed by TradeHeaderBuffers: TraNag, TraNagAlias, TraNagAlias1.
TradeHeaderBuffers thread_trade_headers() {
    return {marks_of<dict::TraNagRec>(), marks_of<dict::TraNagAliasRec>(),
            marks_of<dict::TraNagAlias1Rec>()};
}
// Exists for its side effect: the comma expression registers the hook during static
// initialisation, before any caller can ask for a number. The value true is only there to
// initialise the constant.
const bool kTradeHeadersGiven = (set_trade_header_source(&thread_trade_headers), true);

}  // namespace

LONG FormatujNumerDok(std::string gid, std::string& numer, std::optional<SHORT> lp) {
    frame::ProcedureFrame f("FormatujNumerDok");
    if (!f || !open_all()) return 0;
    // Cleared before the lookup, so codes 1 and 2 leave the caller with an empty number and not
    // with an earlier one.
    numer.clear();
    const TGID g = TGID::from_string(gid);
    const std::optional<std::string> text = text_of(g.GIDTyp, g, lp);
    // 1 means the kind is known but a row was not found, 2 that the kind has no branch in text_of,
    // and 0 below that `numer` holds the text.
    if (!text) return 1;
    if (*text == kUnknownKind) return 2;
    numer = *text;
    return 0;
}

}  // namespace yeb::numbering

YEB_PROC_EXPORT("FORMATUJNUMERDOK@FSBRSBOS", yeb::numbering::FormatujNumerDok)

// Giving a number back to its pool: the whole gap between the neighbouring headers becomes
// one Wolne row, replacing whatever rows held parts of it.
#include <limits>

#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/free_numbers_internal.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering::WOL2 {

using namespace detail;

namespace {

constexpr std::string_view kProc = "WOL::NumerDoWolnych";
constexpr LONG kTop = std::numeric_limits<LONG>::max();

enum class GapState { found, none_above, still_held, nothing_below_one };

struct Gap {
    LONG od = 0, numer_do = 0, data_od = 0, data_do = 0;
    LONG below = 0;  // the highest header below N (0: none)
    GapState state = GapState::found;
};

// How to read the headers of one scope around a number.
struct GapSearch {
    std::string from;         // " FROM YEB.<table> WHERE <scope>"
    std::string num;          // the number column
    std::vector<db::Param> params;  // the scope's values
    std::string date_sql;     // a header's date
    bool whole_year = false;  // windows are the whole year
    LONG year_start = 0, year_end = 0, period_start = 0;
};

GapSearch search_of(const HeaderKind& k, const HeaderScope& s, const HeaderTable& h, const Zakres& z) {
    GapSearch q;
    q.from = " FROM YEB." + std::string(k.table) + " WHERE " + s.where + " AND ";
    q.num = std::string(k.numer);
    q.params = s.params;
    q.date_sql = h.date_sql();
    q.whole_year = k.whole_year;
    q.year_start = time::day_number(z.rok, 1, 1);
    q.year_end = time::day_number(z.rok, 12, 31);
    q.period_start = z.poczatek;
    return q;
}

// False on a read error.
bool find_gap(const GapSearch& q, LONG n, LONG flaga, Gap& g) {
    auto with = [&](LONG v) {
        std::vector<db::Param> p = q.params;
        p.push_back(v);
        return p;
    };
    auto date_of = [&](LONG number, LONG& out) {
        auto v = db::query_value("SELECT " + q.date_sql + q.from + q.num + "=?", with(number));
        if (!v) return false;
        out = static_cast<LONG>(db::value_integer(*v));
        return true;
    };
    std::int32_t held = 0, above = 0, below = 0;
    if (db::GETSQL_LONG("SELECT COUNT(*)" + q.from + q.num + "=?", held, with(n)) == 0) return false;
    if (held != 0 && flaga == 0) {
        g.state = GapState::still_held;
        return true;
    }
    if (db::GETSQL_LONG(lowest_sql(q.num, q.from + q.num + ">?"), above, with(n)) == 0 ||
        db::GETSQL_LONG(highest_sql(q.num, q.from + q.num + "<?"), below, with(n)) == 0)
        return false;
    g.below = below;
    if (above == 0) {
        g.state = GapState::none_above;
        return true;
    }
    g.numer_do = above - 1;
    if (g.numer_do < 1) {
        g.state = GapState::nothing_below_one;
        return true;
    }
    if (q.whole_year)
        g.data_do = q.year_end;
    else if (!date_of(above, g.data_do))
        return false;
    g.od = below + 1;
    if (q.whole_year)
        g.data_od = q.year_start;
    else if (below == 0)
        g.data_od = q.period_start;
    else if (!date_of(below, g.data_od))
        return false;
    if (g.data_do < g.data_od) g.data_do = g.data_od;
    g.state = GapState::found;
    return true;
}

// Records the gap in the pool: its numbers in one row; with no header above, the rows above
// the highest header go, since those numbers come back as the highest number plus one.
// 0 done, else the failing change's code.
int record_gap(Pool& pool, const Gap& g, LONG firma) {
    int code = 0;
    if (g.state == GapState::none_above) {
        pool.cut(g.below + 1, kTop, code, 3, 3, 3);
        return code;
    }
    if (!pool.cut(g.od, g.numer_do, code, 4, 1, 6)) return code;
    return pool.insert(firma, g.od, g.numer_do, g.data_od, g.data_do) ? 0 : 6;
}

}  // namespace

LONG NumerDoWolnych(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG, LONG magazyn, LONG flaga) {
    frame::ProcedureFrame f("WOL::NumerDoWolnych");
    if (!f || !pools_kept_here()) return 0;
    if (!open_wolne()) return 4;
    Zakres z = wyznacz_zakres(typ, seria, data, magazyn);
    HeaderTable* h = open_header_of(z.tabela);
    if (h == nullptr) return 4;
    const LONG own_company = z.firma;
    z.firma = firma;
    auto& tm = db::transactions();
    if (!tm.start(kProc)) {
        msg::STANDARDWARNING(34, "Wolne");
        return 6;
    }
    if (!lock_scopes({&z})) return report_read_failure(kProc), 4;
    if (numer < 1) {
        tm.commit();
        return 0;
    }
    if (const int code = give_back(z, *h, numer, flaga != 0, own_company); code != 0) {
        if (code < 0) return report_read_failure(kProc), 4;
        report_update_failure(kProc, code);
        return 1;
    }
    tm.commit();
    return 0;
}

// The older variant: a pool scope of the older family (the month column holds the
// warehouse for warehouse documents, no warehouse column), no switches, no transaction of
// its own, and its own messages.
LONG NumerDoWolnych_Old(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG mag_firma,
                        LONG magazyn, LONG flaga) {
    constexpr std::string_view kOld = "NumerDoWolnych";
    frame::ProcedureFrame f("WOL::NumerDoWolnych_Old");
    if (!f) return 0;
    if (!open_wolne()) return 4;
    const auto d = time::civil_date(data);
    const bool warehouse_doc = typ == 8 || typ == 9 || typ == 27;
    const bool fixed_asset = PobierzTabeleNaglowka(typ) == "SrtHistNag";
    Zakres z;
    z.firma = firma;
    z.typ = typ;
    z.rok = static_cast<SHORT>(d.year);
    z.miesiac = warehouse_doc ? static_cast<SHORT>(magazyn) : typ == 432 ? static_cast<SHORT>(d.month) : 1;
    z.magazyn = 0;
    z.seria = std::string(text::clip(text::upper(seria)));
    z.tabela = warehouse_doc ? "MagNag" : fixed_asset ? "SrtHistNag" : "TraNag";
    // The headers of the number's scope are found by the newer rule for their month.
    const Zakres headers = wyznacz_zakres(typ, seria, data, magazyn);
    z.poczatek = headers.poczatek;
    if (!lock_scopes({&z})) return report_read_failure(kOld), 4;
    if (numer < 1) return 0;

    Gap g;
    if (typ == 432 || typ == 784) {
        // No header table to search: the number alone, for its own day.
        g = Gap{numer, numer, data, data, 0, GapState::found};
    } else {
        HeaderTable* h = open_header_of(z.tabela);
        if (h == nullptr) return 4;
        const HeaderKind& k = *header_kind(z.tabela);
        HeaderScope s = header_scope(headers, true);
        if (warehouse_doc) {
            s.where += " AND MaN_TrMFirma=?";
            s.params.push_back(mag_firma);
        }
        if (!fixed_asset) {
            s.where += std::string(" AND ") + (warehouse_doc ? "MaN_GIDFirma" : "TrN_GIDFirma") + "=?";
            s.params.push_back(firma);
        }
        GapSearch q = search_of(k, s, *h, headers);
        if (!find_gap(q, numer, flaga, g)) {
            msg::GLOBALERRORS().SETERRORS();
            msg::YEBERR(1002, kOld,
                        std::string(warehouse_doc ? "Błąd odczytu z MaN::WolView (1).|"
                                                  : "Błąd odczytu z TrNA::WolView (1).|") +
                            db::FERROR());
            return 4;
        }
        if (fixed_asset && g.state == GapState::found) g.data_do = std::max(g.data_od, q.year_end);
        if (g.state == GapState::still_held || g.state == GapState::nothing_below_one) return 0;
    }
    Pool pool(z, true);
    if (!pool.load()) {
        msg::GLOBALERRORS().SETERRORS();
        msg::STANDARDWARNING(35, "Wolne", db::FERROR());
        return 4;
    }
    if (int code = record_gap(pool, g, shared::Grupa_konfiguracji::get().FirmaId); code != 0) {
        static constexpr const char* texts[] = {"", "Błąd aktualizacji Wolne (1).|", "Błąd aktualizacji Wolne (2).|",
                                                "Błąd aktualizacji Wolne (3).|", "Błąd rekordu w Wolne (4).|",
                                                "Błąd dodawania do Wolne (5).|", "Błąd dodawania do Wolne (5).|"};
        msg::GLOBALERRORS().SETERRORS();
        msg::YEBERR(1002, kOld, std::string(texts[code]) + db::FERROR());
        return 1;
    }
    return 0;
}

}  // namespace yeb::numbering::WOL2

namespace yeb::numbering::detail {

int give_back(const Zakres& z, HeaderTable& h, LONG numer, bool held_ok, LONG firma) {
    using namespace WOL2;
    Gap g;
    if (!find_gap(search_of(*header_kind(z.tabela), header_scope(z, true), h, z), numer,
                  held_ok ? 1 : 0, g))
        return -1;
    if (g.state == GapState::still_held || g.state == GapState::nothing_below_one) return 0;
    Pool pool(z);
    if (!pool.load()) return -1;
    return record_gap(pool, g, firma);
}

}  // namespace yeb::numbering::detail

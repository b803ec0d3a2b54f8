#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/free_numbers_internal.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering::WOL2 {

using namespace detail;

namespace {

constexpr std::string_view kProc = "WOL::NumerDoWolnych";

struct Gap {
    LONG od = 0, numer_do = 0, data_od = 0, data_do = 0;
    int state = 0;  // 0 found, 1 no header above, 2 still held, 3 the header above is 1
};

// The headers of the scope (header rows only) in the type's table, as SQL.
struct HeaderScope {
    std::string where;
    std::vector<db::Param> params;
};

HeaderScope header_scope(const Zakres& z) {
    const HeaderColumns& c = header_columns(z.tabela);
    HeaderScope s;
    auto add = [&](std::string_view column, db::Param p) {
        if (column.empty()) return;
        if (!s.where.empty()) s.where += " AND ";
        s.where += std::string(column) + "=?";
        s.params.push_back(p);
    };
    add(c.magazyn, z.magazyn);
    add(c.typ, z.typ);
    add(c.rok, z.rok);
    add(c.miesiac, z.miesiac);
    add(c.seria, db::Param(z.seria));
    if (!c.lp.empty()) s.where += " AND " + std::string(c.lp) + "=127";
    return s;
}

// False on a read error.
bool find_gap(const Zakres& z, HeaderTable& h, LONG n, LONG flaga, Gap& g) {
    const HeaderColumns& c = header_columns(z.tabela);
    const std::string num(c.numer), from = " FROM YEB." + std::string(c.table) + " WHERE ";
    const HeaderScope s = header_scope(z);
    const bool whole_year = same_table(z.tabela, "UmlNag") || same_table(z.tabela, "ImtNag");
    const LONG jan1 = time::day_number(z.rok, 1, 1), dec31 = time::day_number(z.rok, 12, 31);

    auto with = [&](std::initializer_list<db::Param> extra) {
        std::vector<db::Param> p = s.params;
        p.insert(p.end(), extra);
        return p;
    };
    std::int32_t held = 0, above = 0;
    if (db::GETSQL_LONG("SELECT COUNT(*)" + from + s.where + " AND " + num + "=?", held, with({n})) == 0) return false;
    if (held != 0 && flaga == 0) {
        g.state = 2;
        return true;
    }
    if (db::GETSQL_LONG("SELECT MIN(" + num + ")" + from + s.where + " AND " + num + ">?", above, with({n})) == 0)
        return false;
    if (above == 0) {
        g.state = 1;
        return true;
    }
    g.numer_do = above - 1;
    if (g.numer_do == 0) {
        g.state = 3;
        return true;
    }
    const std::string date_of = "SELECT " + h.date_sql() + from + s.where + " AND " + num + "=?";
    if (whole_year) {
        g.data_do = dec31;
    } else {
        auto v = db::query_value(date_of, with({above}));
        if (!v) return false;
        g.data_do = static_cast<LONG>(db::value_integer(*v));
    }
    std::int32_t below = 0;
    if (db::GETSQL_LONG("SELECT MAX(" + num + ")" + from + s.where + " AND " + num + "<?", below, with({n})) == 0)
        return false;
    if (below == 0) {
        g.od = 1;
        g.data_od = whole_year ? jan1 : z.poczatek;
    } else {
        g.od = below + 1;
        if (whole_year) {
            g.data_od = jan1;
        } else {
            auto v = db::query_value(date_of, with({below}));
            if (!v) return false;
            g.data_od = static_cast<LONG>(db::value_integer(*v));
        }
    }
    g.state = 0;
    return true;
}

void set_gap(dict::WolneRec& r, const Gap& g) {
    r.WOL_NumerOd = g.od;
    r.WOL_NumerDo = g.numer_do;
    r.WOL_DataOd = g.data_od;
    r.WOL_DataDo = g.data_do;
}

LONG fail(int code) {
    report_update_failure(kProc, code);
    return 1;
}

}  // namespace

LONG NumerDoWolnych(LONG firma, SHORT typ, std::string seria, LONG data, LONG numer, LONG, LONG magazyn, LONG flaga) {
    frame::ProcedureFrame f("WOL::NumerDoWolnych");
    if (!f || !open_wolne()) return 0;
    Zakres z = wyznacz_zakres(typ, seria, data, magazyn);
    HeaderTable* h = header_table(z.tabela);
    if (h == nullptr || !open_header(*h) || !pools_kept_here()) return 0;
    const LONG own_company = z.firma;
    z.firma = firma;
    auto& tm = db::transactions();
    if (!tm.start(kProc)) {
        msg::STANDARDWARNING(34, "Wolne");
        return 6;
    }
    auto read_failed = [&] {
        msg::GLOBALERRORS().SETERRORS();
        tm.rollback();
        msg::STANDARDWARNING(36, db::FERROR(), kProc);
        return 4;
    };
    Gap g;
    if (!find_gap(z, *h, numer, flaga, g)) return read_failed();
    if (g.state == 2 || g.state == 3) {
        tm.commit();
        return 0;
    }
    if (g.data_do < g.data_od) g.data_do = g.data_od;

    std::vector<dict::WolneRec> rows;
    if (!read_scope_rows(z, rows)) return read_failed();
    auto& t = db::thread_table<dict::WolneRec>();
    const dict::WolneRec* remembered = nullptr;
    for (const auto& r : rows) {
        if (g.state == 1) {
            if (r.WOL_NumerDo != numer - 1) continue;
            t.rec = r;
            if (!t.get(0) || !t.erase()) return fail(3);
            tm.commit();
            return 0;
        }
        const bool follows = r.WOL_NumerOd == g.od + 1, precedes = r.WOL_NumerDo == g.numer_do - 1;
        if (follows || precedes) {
            t.rec = r;
            if (!t.get(0)) return fail(follows ? 1 : 2);
            set_gap(t.rec, g);
            if (!t.put()) return fail(follows ? 1 : 2);
            tm.commit();
            return 0;
        }
        if (remembered == nullptr && r.WOL_DataOd >= data && r.WOL_NumerOd >= numer) remembered = &r;
    }
    if (g.state == 1) {
        tm.commit();
        return 0;
    }

    dict::WolneRec fresh;
    fresh.WOL_GIDFirma = own_company;
    fresh.WOL_Typ = z.typ;
    fresh.WOL_Rok = z.rok;
    fresh.WOL_Miesiac = z.miesiac;
    fresh.WOL_MagNumer = z.magazyn;
    fresh.WOL_Seria = z.seria;
    set_gap(fresh, g);
    t.rec = fresh;
    if (t.get(0)) {
        if (remembered != nullptr && (remembered->WOL_NumerOd != g.od || remembered->WOL_DataOd != g.data_od)) {
            std::vector<db::Value> fv;
            std::vector<db::Param> p = scope_params(z);
            p.push_back(remembered->WOL_NumerOd);
            p.push_back(remembered->WOL_DataOd);
            if (db::EXECSQL("DELETE FROM YEB.Wolne WHERE " + scope_filter(z, fv) + " AND WOL_NumerOd=? AND WOL_DataOd=?",
                            p) != 0)
                return fail(4);
        }
        t.rec = fresh;
        if (!t.get(0)) return fail(5);
        set_gap(t.rec, g);
        if (!t.put()) return fail(6);
    } else if (t.rec = fresh; !t.add()) {
        return fail(6);
    }
    tm.commit();
    return 0;
}

}  // namespace yeb::numbering::WOL2

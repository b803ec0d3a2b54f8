#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/frame/frame.hpp"
#include "platform/log/debug_trace.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/polish.hpp"
#include "procs/numbering/free_numbers_internal.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::numbering::WOL2 {

using namespace detail;

namespace {

// Is the row's lowest number really free? Raises it past the numbers used inside the row.
bool row_is_free(const Zakres& z, LONG& od, LONG numer_do) {
    if (thread_flag() != 0 || same_table(z.tabela, "SrtHistNag") || same_table(z.tabela, "UmlNag") ||
        same_table(z.tabela, "ImtNag"))
        return true;
    const bool own = same_table(z.tabela, "MagNag") || same_table(z.tabela, "ImpNag") ||
                     same_table(z.tabela, "SadNag");
    const HeaderColumns& c = header_columns(own ? z.tabela : "TraNag");
    const std::string t(c.table), num(c.numer);
    std::string where;
    std::vector<db::Param> p;
    if (!c.magazyn.empty()) {
        where += std::string(c.magazyn) + "=? AND ";
        p.push_back(z.magazyn);
    }
    where += std::string(c.typ) + "=? AND " + std::string(c.rok) + "=? AND " + std::string(c.miesiac) + "=? AND " +
             std::string(c.seria) + "=?";
    p.insert(p.end(), {db::Param(z.typ), db::Param(z.rok), db::Param(z.miesiac), db::Param(z.seria)});

    std::vector<db::Param> pm = p;
    pm.push_back(od);
    pm.push_back(numer_do);
    std::int32_t m = 0;
    if (db::EXECSQL_LONG("SELECT COALESCE((SELECT MAX(" + num + ") FROM YEB." + t + " WHERE " + where + " AND " +
                             num + ">=? AND " + num + "<=?),0)",
                         m, pm) == 0 &&
        m != 0)
        od = m + 1;
    p.push_back(od);
    std::int32_t held = 0;
    db::EXECSQL_LONG("SELECT CASE WHEN EXISTS(SELECT " + num + " FROM YEB." + t + " WHERE " + where + " AND " + num +
                         "=?) THEN 1 ELSE 0 END",
                     held, p);
    return held == 0;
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
    auto& t = db::thread_table<dict::WolneRec>();
    std::vector<db::Value> params;
    std::string filter = scope_filter(z, params);
    db::View<dict::WolneRec> v(t, 0);
    if (!v.set_filter(std::move(filter), std::move(params)) || !v.open()) {
        db::transactions().rollback();
        return 0;
    }
    while (v.next()) {
        const dict::WolneRec r = t.rec;
        if (r.WOL_DataOd <= data && data <= r.WOL_DataDo) {
            const db::ErrorState saved = db::thread_error();
            LONG od = r.WOL_NumerOd;
            const bool ok = row_is_free(z, od, r.WOL_NumerDo);
            db::thread_error() = saved;
            if (ok) return od;
        }
        if (r.WOL_DataOd > data) return 0;
    }
    const auto e = db::ERRORCODE();
    if (e != 0 && e != db::kErrNoRecord) db::transactions().rollback();
    return 0;
}

LONG ProponujNumerZPliku(SHORT typ) {
    frame::ProcedureFrame f("WOL::ProponujNumerZPliku");
    if (!f || !open_wolne()) return 0;
    const std::string tabela = PobierzTabeleNaglowka(typ);
    HeaderTable* h = header_table(tabela);
    if (h == nullptr || !open_header(*h)) return 0;
    const HeaderFields b = h->fields();
    h->set_number(0);
    const HeaderColumns& c = header_columns(tabela);
    std::string sql = "SELECT MAX(" + std::string(c.numer) + ") FROM YEB." + std::string(c.table) + " WHERE ";
    std::vector<db::Param> p;
    if (!c.magazyn.empty()) {
        sql += std::string(c.magazyn) + "=? AND ";
        p.push_back(b.magazyn);
    }
    if (!c.typ.empty()) {
        sql += std::string(c.typ) + "=? AND ";
        p.push_back(b.typ);
    }
    sql += std::string(c.rok) + "=? AND ";
    p.push_back(b.rok);
    if (!c.miesiac.empty()) {
        sql += std::string(c.miesiac) + "=? AND ";
        p.push_back(b.miesiac);
    }
    sql += std::string(c.seria) + "=?";
    p.push_back(b.seria);
    if (!c.lp.empty() && thread_flag() != 0) sql += " AND " + std::string(c.lp) + "=127";
    std::int32_t m = 0;
    if (db::GETSQL_LONG(sql, m, p) == 0) {
        db::transactions().rollback();
        return 0;
    }
    return m + 1;
}

LONG ProponujNumer(SHORT typ, std::string seria, LONG data, LONG mag_firma, LONG magazyn) {
    frame::ProcedureFrame f("WOL::ProponujNumer");
    if (!f || !open_wolne()) return 0;
    const bool was_active = db::transactions().active();
    const auto g = shared::Grupa_konfiguracji::read(
        [](const auto& g) { return std::pair{g.WolneNumeryKlienta, g.FirmaId}; });
    LONG n = 0;
    if (!(g.first == 1 && g.second == kFirmaBezWolnych)) n = ProponujNumerZWolnych(typ, seria, data, mag_firma, magazyn);
    if (was_active && !db::transactions().active()) return n;
    if (n != 0) {
        UsunZWolnych(g.second, typ, seria, data, n, mag_firma, magazyn);
        return n;
    }
    return ProponujNumerZPliku(typ);
}

}  // namespace yeb::numbering::WOL2

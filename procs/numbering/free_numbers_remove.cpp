#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "procs/numbering/free_numbers_internal.hpp"

namespace yeb::numbering::WOL2 {

using namespace detail;

namespace {
constexpr std::string_view kProc = "WOL::UsunZWolnych";

// Takes n out of one row; 0 done, else the failing code (1..9; 100 = the row no longer holds n).
int take_from_row(const Zakres& z, const dict::WolneRec& seen, LONG d, LONG n) {
    auto& t = db::thread_table<dict::WolneRec>();
    t.rec = seen;
    if (!t.get(0)) return 1;
    dict::WolneRec& r = t.rec;
    if (r.WOL_NumerOd == n && r.WOL_NumerDo == n) return t.erase() ? 0 : 2;
    if (r.WOL_NumerOd == n) {
        r.WOL_NumerOd = n + 1;
        r.WOL_DataOd = d;
        if (r.WOL_DataDo < d) r.WOL_DataDo = d;
        std::vector<db::Value> fv;
        const std::string sql = "SELECT CASE WHEN EXISTS(SELECT WOL_NumerOd FROM YEB.Wolne WHERE " +
                                scope_filter(z, fv) + " AND WOL_DataOd=? AND WOL_NumerOd=?) THEN 1 ELSE 0 END";
        std::vector<db::Param> pp = scope_params(z);
        pp.push_back(d);
        pp.push_back(n + 1);
        std::int32_t exists = 0;
        if (db::EXECSQL_LONG(sql, exists, pp) != 0) return 3;
        if (exists != 0) return t.erase() ? 0 : 4;
        return t.put() ? 0 : 4;
    }
    if (r.WOL_NumerDo == n) {
        r.WOL_NumerDo = n - 1;
        r.WOL_DataDo = d < r.WOL_DataOd ? r.WOL_DataOd : d;
        return t.put() ? 0 : 5;
    }
    if (r.WOL_NumerOd < n && n < r.WOL_NumerDo) {
        const LONG keep_do = r.WOL_NumerDo, keep_data_do = r.WOL_DataDo;
        r.WOL_NumerDo = n - 1;
        r.WOL_DataDo = d < r.WOL_DataOd ? r.WOL_DataOd : d;
        std::int32_t both = 0;
        const std::string part =
            "SELECT 1 FROM YEB.Wolne WHERE WOL_Typ=? AND WOL_Rok=? AND WOL_Miesiac=? AND WOL_MagNumer=? AND WOL_Seria=? AND ";
        if (db::EXECSQL_LONG("SELECT COALESCE((" + part + "WOL_NumerDo=?),0)+COALESCE((" + part + "WOL_NumerOd=?),0)",
                             both,
                             {r.WOL_Typ, r.WOL_Rok, r.WOL_Miesiac, r.WOL_MagNumer, r.WOL_Seria, n - 1, r.WOL_Typ,
                              r.WOL_Rok, r.WOL_Miesiac, r.WOL_MagNumer, r.WOL_Seria, n + 1}) != 0)
            return 0;  // left as it was
        if (both == 2) return t.erase() ? 0 : 9;
        if (!t.put()) return 6;
        r.WOL_NumerOd = n + 1;
        r.WOL_NumerDo = keep_do;
        r.WOL_DataOd = d;
        r.WOL_DataDo = keep_data_do < d ? d : keep_data_do;
        return t.add() ? 0 : 7;
    }
    return 100;
}
}  // namespace

LONG UsunZWolnych(LONG, SHORT typ, std::string seria, LONG data, LONG numer, LONG, LONG magazyn) {
    frame::ProcedureFrame f("WOL::UsunZWolnych");
    if (!f || !open_wolne() || !pools_kept_here()) return 0;
    if (!db::transactions().start(kProc)) {
        msg::STANDARDWARNING(34, "Wolne");
        return 6;
    }
    const Zakres z = wyznacz_zakres(typ, seria, data, magazyn);
    std::vector<dict::WolneRec> rows;
    if (!read_scope_rows(z, rows)) {
        msg::GLOBALERRORS().SETERRORS();
        db::transactions().rollback();
        msg::STANDARDWARNING(36, db::FERROR(), kProc);
        return 4;
    }
    for (const auto& r : rows) {
        if (r.WOL_NumerOd > numer || numer > r.WOL_NumerDo) continue;
        const int code = take_from_row(z, r, data, numer);
        if (code == 100) {
            report_failure_text(kProc, "Błędny warunek.");
            return 2;
        }
        if (code != 0) {
            report_update_failure(kProc, code);
            return 1;
        }
    }
    db::transactions().commit();
    return 0;
}

}  // namespace yeb::numbering::WOL2

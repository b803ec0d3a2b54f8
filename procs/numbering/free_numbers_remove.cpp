// Taking a number out of its pool: the row that holds it is deleted, shortened or split,
// and what is left of it is narrowed to the taking document's date.
#include <algorithm>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "procs/numbering/free_numbers_internal.hpp"

namespace yeb::numbering::WOL2 {

using namespace detail;

namespace {
constexpr std::string_view kProc = "WOL::UsunZWolnych";

// Takes n out of row i; 0 done, else the failing change's code.
int take_from_row(Pool& pool, std::size_t i, LONG d, LONG n) {
    const dict::WolneRec r = pool.row(i);
    if (r.WOL_NumerOd == n && r.WOL_NumerDo == n) return pool.erase(i) ? 0 : 2;
    // The numbers below n stay for documents dated up to d, those above it for documents
    // dated from d on.
    const LONG lower_end = std::max(d, r.WOL_DataOd), upper_end = std::max(d, r.WOL_DataDo);
    if (r.WOL_NumerOd == n) return pool.update(i, n + 1, r.WOL_NumerDo, d, upper_end) ? 0 : 4;
    if (r.WOL_NumerDo == n) return pool.update(i, r.WOL_NumerOd, n - 1, r.WOL_DataOd, lower_end) ? 0 : 5;
    if (!pool.update(i, r.WOL_NumerOd, n - 1, r.WOL_DataOd, lower_end)) return 6;
    return pool.insert(r.WOL_GIDFirma, n + 1, r.WOL_NumerDo, d, upper_end) ? 0 : 7;
}
}  // namespace

LONG UsunZWolnych(LONG, SHORT typ, std::string seria, LONG data, LONG numer, LONG, LONG magazyn) {
    frame::ProcedureFrame f("WOL::UsunZWolnych");
    if (!f || !pools_kept_here()) return 0;
    if (!open_wolne()) return 4;
    if (!db::transactions().start(kProc)) {
        msg::STANDARDWARNING(34, "Wolne");
        return 6;
    }
    Pool pool(wyznacz_zakres(typ, seria, data, magazyn));
    if (!pool.load_holding(numer, data)) return report_read_failure(kProc), 4;
    // Overlapping rows all lose the number.
    for (std::size_t i = pool.holding(numer); i < pool.rows().size(); i = pool.holding(numer)) {
        if (const int code = take_from_row(pool, i, data, numer); code != 0) {
            if (db::ERRORCODE() == db::kErrNoRecord) {
                // The row is no longer as it was read.
                report_failure_text(kProc, "Błędny warunek.");
                return 2;
            }
            report_update_failure(kProc, code);
            return 1;
        }
    }
    db::transactions().commit();
    return 0;
}

}  // namespace yeb::numbering::WOL2

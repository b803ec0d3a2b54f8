#include <cstdint>
#include <set>
#include <string>

#include "platform/ext/init_loaders.hpp"
#include "platform/frame/frame.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"
#include "procs/docdefs/centres.hpp"
#include "procs/exports.hpp"
#include "procs/login/operators.hpp"

namespace yeb::login {

namespace {

constexpr std::size_t kPathChars = 500;

// Dates the runtime can show: years 1 to 9999. Outside them no week has a code.
const LONG kFirstDay = time::day_number(1, 1, 1);
const LONG kLastDay = time::day_number(9999, 12, 31);

// 0 Sunday .. 6 Saturday, also for day numbers below 0.
int day_mod7(std::int64_t day) { return static_cast<int>(((day % 7) + 7) % 7); }

}  // namespace

std::string SCIEZKADOKORZENIA(LONG centre) {
    std::string path;
    std::set<LONG> passed;
    LONG id = centre;
    for (;;) {
        auto c = ext::find_centre(id);
        // A parent chain that comes back to a centre already on the path ends there: the
        // path names each centre once.
        if (!c || !passed.insert(id).second) break;
        path += (path.empty() ? "" : ",") + std::to_string(id);
        if (path.size() >= kPathChars) {
            path.resize(kPathChars);
            break;
        }
        id = c->parent;
    }
    return std::string(text::clip(path));
}

std::string QZDokCentrumBiezace() {
    frame::ProcedureFrame f("QZDokCentrumBiezace");
    // The answer does not depend on the frame: it is the exit step's, refused or not.
    return docdefs::DokCentrumBiezace(std::nullopt);
}

std::string QZDokCentraWspolne() {
    frame::ProcedureFrame f("QZDokCentraWspolne");
    return docdefs::DokCentraWspolne(std::nullopt, std::nullopt);
}

LONG week_code(LONG date) {
    if (date < kFirstDay || date > kLastDay) return 0;
    const int d = day_mod7(date);
    const int w = d == 0 ? 7 : d;  // Monday 1 .. Sunday 7
    const std::int64_t thursday = std::int64_t{date} - w + 4;
    const time::CivilDate th = time::civil_date(static_cast<LONG>(thursday));
    const std::int64_t j1 = time::day_number(th.year, 1, 1);
    const std::int64_t week = (std::int64_t{date} - w - j1 + 11) / 7;
    const time::CivilDate dt = time::civil_date(date);
    int year = dt.year;
    if (dt.month == 1 && week > 5) --year;
    else if (dt.month == 12 && week == 1) ++year;
    return static_cast<LONG>(std::int64_t{year} * 100 + week);
}

LONG monday_of_week(LONG code) {
    const LONG year = code / 100;
    const LONG week = ((code % 100) + 100) % 100;
    if (year < 1 || year > 9999) return 0;
    std::int64_t thursday = time::day_number(static_cast<int>(year), 1, 1);
    while (day_mod7(thursday) != 4) ++thursday;
    const std::int64_t monday = thursday - 3 + (std::int64_t{week} - 1) * 7;
    return monday < kFirstDay || monday > kLastDay ? 0 : static_cast<LONG>(monday);
}

LONG TYDZIENDIN1355(LONG date, std::optional<LONG> code) {
    return code ? monday_of_week(*code) : week_code(date);
}

}  // namespace yeb::login

YEB_PROC_EXPORT("SCIEZKADOKORZENIA@FL", yeb::login::SCIEZKADOKORZENIA)
YEB_PROC_EXPORT("QZDOKCENTRUMBIEZACE@F", yeb::login::QZDokCentrumBiezace)
YEB_PROC_EXPORT("QZDOKCENTRAWSPOLNE@F", yeb::login::QZDokCentraWspolne)
YEB_PROC_EXPORT("TYDZIENDIN1355@FLOL", yeb::login::TYDZIENDIN1355)

// The Wolne rows of one scope and the changes the pool operations make to them.
#include <algorithm>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "procs/numbering/free_numbers_internal.hpp"

namespace yeb::numbering::detail {

namespace {

// Matches the whole row as read, not just its key: if another connection moved the end number or
// end date, no row matches and the change is refused.
constexpr const char* kRowIs =
    "WOL_GIDFirma=? AND WOL_Typ=? AND WOL_Rok=? AND WOL_Miesiac=? AND WOL_MagNumer=? AND WOL_Seria=? AND "
    "WOL_DataOd=? AND WOL_NumerOd=? AND WOL_DataDo=? AND WOL_NumerDo=?";

// The order must follow the placeholders of kRowIs. The values are appended, so update() can put
// its SET values in front.
void add_row_is(std::vector<db::Param>& p, const dict::WolneRec& r) {
    p.insert(p.end(), {db::Param(r.WOL_GIDFirma), db::Param(r.WOL_Typ), db::Param(r.WOL_Rok),
                       db::Param(r.WOL_Miesiac), db::Param(r.WOL_MagNumer), db::Param(r.WOL_Seria),
                       db::Param(r.WOL_DataOd), db::Param(r.WOL_NumerOd), db::Param(r.WOL_DataDo),
                       db::Param(r.WOL_NumerDo)});
}

// Runs a change that must write exactly one row; else the failure is left in
// ERRORCODE/FERROR.
bool one_row(std::string_view sql, std::span<const db::Param> params) {
    std::int64_t rows = 0;
    if (db::EXECSQL_ROWS(sql, rows, params) != 0) return false;
    if (rows == 1) return true;
    // The statement itself succeeded here, so the error has to be set by hand for callers that
    // report ERRORCODE or FERROR.
    db::set_error(db::kErrNoRecord, "Wiersz Wolne zmienił się od odczytu.");
    return false;
}

bool before(const dict::WolneRec& a, const dict::WolneRec& b) {
    return a.WOL_DataOd != b.WOL_DataOd ? a.WOL_DataOd < b.WOL_DataOd : a.WOL_NumerOd < b.WOL_NumerOd;
}

}  // namespace

bool Pool::load() { return load_where({}, {}); }

bool Pool::load_holding(LONG n, LONG data) {
    // The rows holding n, and the row a part of theirs may merge into (one that starts
    // right above n in the window that starts on the date).
    return load_where(" AND ((WOL_NumerOd<=? AND WOL_NumerDo>=?) OR (WOL_NumerOd=? AND WOL_DataOd=?))",
                      {db::Value(std::int64_t{n}), db::Value(std::int64_t{n}), db::Value(std::int64_t{n} + 1),
                       db::Value(std::int64_t{data})});
}

bool Pool::load_where(std::string_view more, std::vector<db::Value> more_params) {
    rows_.clear();
    // Locking comes before reading; otherwise another connection could change the rows in between.
    // A failed lock leaves the pool empty.
    if (!lock_scopes({&z_})) return false;
    auto& t = db::thread_table<dict::WolneRec>();
    std::vector<db::Value> params;
    std::string filter = scope_filter(z_, params);
    if (older_) {
        filter = "WOL_GIDFirma=? AND WOL_Typ=? AND WOL_Rok=? AND WOL_Miesiac=? AND UPPER(WOL_Seria)=?";
        // The older filter has no warehouse condition, so the fifth value goes. This relies on the
        // value order of scope_filter and must happen before the extra values are appended.
        params.erase(params.begin() + 4);
    }
    filter += more;
    for (auto& p : more_params) params.push_back(std::move(p));
    db::View<dict::WolneRec> v(t, 0);
    if (!v.set_filter(std::move(filter), std::move(params)) || !v.open()) return false;
    while (v.next()) rows_.push_back(t.rec);
    // The loop stops both at the end of the rows and on an error; just this code tells them apart,
    // so it is taken before the view closes.
    const auto e = db::ERRORCODE();
    v.close();
    return e == 0 || e == db::kErrNoRecord;
}

bool Pool::erase(std::size_t i) {
    std::vector<db::Param> p;
    add_row_is(p, rows_[i]);
    if (!one_row(std::string("DELETE FROM YEB.Wolne WHERE ") + kRowIs, p)) return false;
    // Later rows move down one index, which cut() relies on.
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
}

bool Pool::update(std::size_t i, LONG od, LONG numer_do, LONG data_od, LONG data_do) {
    dict::WolneRec& r = rows_[i];
    if (r.WOL_NumerOd == od && r.WOL_NumerDo == numer_do && r.WOL_DataOd == data_od && r.WOL_DataDo == data_do)
        return true;
    // Example: 5-9 is to become 8-9 while 8-12 has the same window start. Row k stays 8-12, the
    // larger end winning, and the old row is deleted.
    if (std::size_t k = find_key(data_od, od); k < rows_.size() && k != i) {
        // The new key is another row's: the two become that one row.
        const dict::WolneRec gone = r, other = rows_[k];
        if (!update(k, od, std::max(numer_do, other.WOL_NumerDo), data_od, std::max(data_do, other.WOL_DataDo)))
            return false;
        // The index i may be stale after that sort, so the row is found again by its old key.
        const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const dict::WolneRec& x) {
            return x.WOL_DataOd == gone.WOL_DataOd && x.WOL_NumerOd == gone.WOL_NumerOd;
        });
        return erase(static_cast<std::size_t>(it - rows_.begin()));
    }
    std::vector<db::Param> p{od, numer_do, data_od, data_do};
    add_row_is(p, r);
    if (!one_row(std::string("UPDATE YEB.Wolne SET WOL_NumerOd=?, WOL_NumerDo=?, WOL_DataOd=?, WOL_DataDo=? WHERE ") +
                     kRowIs,
                 p))
        return false;
    // Changed only after the statement succeeded, so a failed update leaves the row as read. After
    // sort() below, r may refer to a different row.
    r.WOL_NumerOd = od;
    r.WOL_NumerDo = numer_do;
    r.WOL_DataOd = data_od;
    r.WOL_DataDo = data_do;
    sort();
    return true;
}

bool Pool::insert(LONG firma, LONG od, LONG numer_do, LONG data_od, LONG data_do) {
    // The existing row keeps its own company number; `firma` counts only for a new row.
    if (std::size_t k = find_key(data_od, od); k < rows_.size()) {
        const dict::WolneRec& r = rows_[k];
        return update(k, od, std::max(numer_do, r.WOL_NumerDo), data_od, std::max(data_do, r.WOL_DataDo));
    }
    // Filled by position: warehouse precedes month here, unlike in kRowIs.
    dict::WolneRec r{firma, z_.typ, z_.rok, z_.magazyn, z_.miesiac, z_.seria, data_od, data_do, od, numer_do};
    if (db::EXECSQL("INSERT INTO YEB.Wolne (WOL_GIDFirma, WOL_Typ, WOL_Rok, WOL_MagNumer, WOL_Miesiac, WOL_Seria, "
                    "WOL_DataOd, WOL_DataDo, WOL_NumerOd, WOL_NumerDo) VALUES (?,?,?,?,?,?,?,?,?,?)",
                    {r.WOL_GIDFirma, r.WOL_Typ, r.WOL_Rok, r.WOL_MagNumer, r.WOL_Miesiac, db::Param(r.WOL_Seria),
                     r.WOL_DataOd, r.WOL_DataDo, r.WOL_NumerOd, r.WOL_NumerDo}) != 0)
        return false;
    // Another company's rows are read by the scope of the caller's company only.
    if (firma == z_.firma) {
        rows_.push_back(r);
        sort();
    }
    return true;
}

// Example: cutting 7-7 out of 5-9 shortens the row to 5-6 and adds 8-9 with the same window.
bool Pool::cut(LONG od, LONG numer_do, int& code, int delete_code, int update_code, int add_code) {
    for (std::size_t i = 0; i < rows_.size();) {
        // A copy, since the upper part is still needed after update() has shortened or moved the
        // row.
        const dict::WolneRec r = rows_[i];
        if (r.WOL_NumerDo < od || r.WOL_NumerOd > numer_do) {
            ++i;
            continue;
        }
        const bool below = r.WOL_NumerOd < od, above = r.WOL_NumerDo > numer_do;
        if (!below && !above) {
            if (!erase(i)) return code = delete_code, false;
            // No step forward: the next row now has index i.
            continue;
        }
        if (below) {
            if (!update(i, r.WOL_NumerOd, od - 1, r.WOL_DataOd, r.WOL_DataDo)) return code = update_code, false;
            if (above && !insert(r.WOL_GIDFirma, numer_do + 1, r.WOL_NumerDo, r.WOL_DataOd, r.WOL_DataDo))
                return code = add_code, false;
        } else if (!update(i, numer_do + 1, r.WOL_NumerDo, r.WOL_DataOd, r.WOL_DataDo)) {
            return code = update_code, false;
        }
        // Restarting ends, because a handled row no longer overlaps the range and the parts kept
        // lie outside it.
        i = 0;  // the rows were sorted anew
    }
    return true;
}

// Both ends count, so 7-7 holds 7. Passing the last result plus one as `from` finds the next such
// row.
std::size_t Pool::holding(LONG n, std::size_t from) const {
    for (std::size_t i = from; i < rows_.size(); ++i)
        if (rows_[i].WOL_NumerOd <= n && n <= rows_[i].WOL_NumerDo) return i;
    return rows_.size();
}

// Compares the exact key, not the range: 5-9 is found by 5, not by 6.
std::size_t Pool::find_key(LONG data_od, LONG od) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].WOL_DataOd == data_od && rows_[i].WOL_NumerOd == od) return i;
    return rows_.size();
}

void Pool::sort() { std::stable_sort(rows_.begin(), rows_.end(), before); }

}  // namespace yeb::numbering::detail

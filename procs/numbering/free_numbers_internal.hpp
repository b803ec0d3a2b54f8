// Shared pieces of the free-number procedures (not part of the module's interface).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/value.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "procs/numbering/free_numbers.hpp"
#include "procs/numbering/header_kinds.hpp"

namespace yeb::numbering::detail {

using numbering::BlockLayout;
using numbering::header_kind;
using numbering::header_kinds;
using numbering::header_of;
using numbering::HeaderKind;
using numbering::NumberBlock;

// The header table of a name on the calling thread, open. Null when no module registered
// it or it cannot be opened; the failure was then reported (standard warning 36 naming the
// table) and ERRORCODE is set.
HeaderTable* open_header_of(std::string_view table);

bool open_wolne();
// The pools are kept by this library for the current company.
bool pools_kept_here();
bool firma_bez_wolnych();
BYTE thread_flag();

// A condition over a header table's rows of one numbering scope, with its values.
struct HeaderScope {
    std::string where;
    std::vector<db::Param> params;
};
// `headers_only` adds the line condition (line 127) of the tables that have one.
HeaderScope header_scope(const HeaderKind& k, SHORT typ, SHORT rok, SHORT miesiac, const std::string& seria,
                         LONG magazyn, bool headers_only);
HeaderScope header_scope(const Zakres& z, bool headers_only);

// Serialises every reading-then-changing operation of the scopes' pools and header numbers
// against other connections until the outermost transaction ends. The scopes are locked in
// one fixed order, so two operations that lock the same two scopes cannot wait on each other.
bool lock_scopes(std::initializer_list<const Zakres*> scopes);
// The lock key of the pool a header of the buffer belongs to.
bool lock_header_scope(SHORT typ, SHORT rok, LONG magazyn, std::string_view seria);
std::int64_t header_lock_key(SHORT typ, SHORT rok, LONG magazyn, std::string_view seria);
std::int64_t scope_lock_key(const Zakres& z);

// The highest (lowest) `num` of the rows `from_where` (" FROM ... WHERE ...") selects, 0 for
// none. Written as the first row in the index's order rather than MAX/MIN: a plan cached on
// a table still small then cannot turn into a walk over the whole scope as the table grows.
std::string highest_sql(std::string_view num, std::string_view from_where);
std::string lowest_sql(std::string_view num, std::string_view from_where);

// "WOL_GIDFirma=? AND ... AND WOL_Seria=?" with its values.
std::string scope_filter(const Zakres& z, std::vector<db::Value>& params);
std::vector<db::Param> scope_params(const Zakres& z);  // the same values, viewing z

// The Wolne rows of one scope, read under its lock, and every change to them. A change
// checks that it changed exactly the row as read, so no write lands on a row another
// connection changed meanwhile. The rows stay in key order (window start, lowest number).
class Pool {
public:
    // `older`: the older family's scope (no warehouse column, the series in any case).
    explicit Pool(const Zakres& z, bool older = false) : z_(z), older_(older) {}
    bool load();  // false on a read error other than the end of the rows
    // Only the rows that taking n out for a document of `data` changes (see take_from_row).
    bool load_holding(LONG n, LONG data);
    const std::vector<dict::WolneRec>& rows() const { return rows_; }
    const dict::WolneRec& row(std::size_t i) const { return rows_[i]; }
    bool erase(std::size_t i);
    bool update(std::size_t i, LONG od, LONG numer_do, LONG data_od, LONG data_do);
    // Adds a row of the scope (written with `firma`). A row whose key (window start and lowest
    // number) is taken already is merged into that row instead of colliding with it.
    bool insert(LONG firma, LONG od, LONG numer_do, LONG data_od, LONG data_do);
    // Takes [od, numer_do] out of every row: a row inside it goes, a row that reaches out of
    // it keeps its parts outside. On failure `code` says which kind of change failed.
    bool cut(LONG od, LONG numer_do, int& code, int delete_code, int update_code, int add_code);
    // Which row holds n, from `from` on; rows().size() when none.
    std::size_t holding(LONG n, std::size_t from = 0) const;

private:
    bool load_where(std::string_view more, std::vector<db::Value> more_params);
    std::size_t find_key(LONG data_od, LONG od) const;
    void sort();
    Zakres z_;
    bool older_ = false;
    std::vector<dict::WolneRec> rows_;
};

// Gives `numer` back to the pool of `z` (the header rows of the scope read in `h`): the whole
// gap between its neighbouring headers becomes one row written with `firma`, replacing the
// rows that held parts of it; with no header above it, the rows above the highest header go.
// A number a header still holds stays where it is unless `held_ok`. Runs inside the caller's
// transaction; 0 done, -1 a read failed, else the code of the change that failed.
int give_back(const Zakres& z, HeaderTable& h, LONG numer, bool held_ok, LONG firma);

// Message 1002 of `proc` with "Błąd aktualizacji Wolne (<code>).|<error>", after the
// transaction is rolled back.
void report_update_failure(std::string_view proc, int code);
void report_failure_text(std::string_view proc, std::string_view text);
// Standard warning 36 with the error text and `proc`, after the transaction is rolled back.
void report_read_failure(std::string_view proc);

bool same_table(std::string_view a, std::string_view b);

}  // namespace yeb::numbering::detail

namespace yeb::numbering::WOL2 {

// A header added with its number chosen by the database in the same statement, for the
// common case of a new header whose scope's pool has no row for its date: the header table's
// highest number of the scope plus one, what the proposal gives then. The header's write
// and the outermost transaction's COMMIT go together, as Autonumeruj's do. Tried only when
// the pools are kept here, the header table adds plainly, and the pool and the header scope
// share one lock; `committed` says whether the procedure's transaction level ended.
enum class InDatabase { not_tried, written, pool_holds, failed };
InDatabase add_numbered(SHORT typ, const std::string& seria, LONG data, LONG magazyn, HeaderTable& h,
                        bool& committed);

}  // namespace yeb::numbering::WOL2

namespace yeb::numbering::detail {

}  // namespace yeb::numbering::detail

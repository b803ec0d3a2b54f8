/*
 * Maps records in memory to rows of a table, with reads by key, ordered walks, and writes that
 * apply to the current row. TableDef resolves column names to indexes once; Cursor walks a key in
 * pages, each query starting after an anchor row; TableBase holds the record, the prepared
 * statements and the choice of current row. That row lies either in the cursor named by cur_src_
 * or in the copy in local_, and updates and deletes find it by its primary key. A table must be
 * opened first, and its statements and current row are dropped when its connection is lost.
 */
#include "platform/db/table.hpp"

#include <strings.h>

#include <algorithm>
#include <stdexcept>

#include "platform/db/dialect.hpp"
#include "platform/db/session.hpp"
#include "platform/text/utf8.hpp"

namespace yeb::db {

namespace detail {
// Cuts at the first NUL, then at the width, then drops trailing spaces, in that order: "ab cd" at
// width 3 becomes "ab " and then "ab". The result is a view into the caller's text, not a copy.
std::string_view clip(std::string_view s, unsigned width) {
    auto z = s.find('\0');
    if (z != std::string_view::npos) s = s.substr(0, z);
    // A UTF-8 text of no more than width bytes cannot hold more than width characters, so the
    // offset is looked up only for longer ones.
    if (s.size() > width) s = s.substr(0, text::byte_offset(s, width));
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Gives the value as a whole number of its last decimal place. 123.45 at scale 2 is 12345: it fits
// precision 5 (limit 100000) and throws std::overflow_error at precision 4 (limit 10000). The
// rounding comes first, so a value that rounds up to the limit is refused too.
std::int64_t units(const num::Decimal& v, int scale, int precision) {
    const num::int128 u = v.round(scale).coefficient();
    num::int128 limit = 1;
    for (int k = 0; k < precision; ++k) limit *= 10;
    if (u >= limit || u <= -limit)
        throw std::overflow_error(v.to_string() + " does not fit DECIMAL(" + std::to_string(precision) + "," +
                                  std::to_string(scale) + ")");
    // For a precision up to 18 the limit lies within the range of int64, so the cast keeps the
    // value.
    return static_cast<std::int64_t>(u);
}
}  // namespace detail

namespace {
// Turns a parameter into a value that owns its text, so that a range or a Position outlives the
// row it was taken from.
Value to_value(const Param& p) {
    switch (p.kind()) {
        case Param::Kind::integer: return p.integer();
        case Param::Kind::real: return p.real();
        case Param::Kind::text:
        case Param::Kind::bytes: return std::string(p.text());
        case Param::Kind::scaled: return scaled_text(p.integer(), p.scale());  // column_param reads it back
        default: return std::monostate{};
    }
}
Param to_param(const Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) return std::string_view(*s);
    return nullptr;
}
// Indexes into stmts_. kGet0 has to stay last, because get() uses kGet0 + key: with two keys
// open() makes 8 slots, and get(1) uses slot 7.
enum Slot { kInsert, kInsertSkip, kInsertId, kUpdate, kDelete, kExists, kGet0 };
}  // namespace

// A decimal kept as text is bound as a scaled number, in the column's own scale. Text that does
// not parse is bound as it is, and a number with too many digits throws from units().
Param column_param(const Column& c, const Value& v) {
    if (c.type == ColType::decimal)
        if (auto* s = std::get_if<std::string>(&v))
            if (auto d = num::Decimal::parse(*s))
                return Param::scaled(detail::units(*d, c.scale, c.precision), c.scale);
    return to_param(v);
}

TableDef::TableDef(std::string_view name, std::string_view prefix, std::vector<Column> columns,
                   std::vector<Key> keys, std::string_view identity)
    : name_(name), prefix_(prefix), columns_(std::move(columns)), keys_(std::move(keys)) {
    // Every later index into the columns comes from these lookups: a name that is not a
    // column stops the definition here, not at the first read that would use it.
    auto must_have = [&](std::string_view column, std::string_view what) {
        int i = column_index(column);
        if (i < 0)
            throw std::invalid_argument("table " + std::string(name_) + ": " + std::string(what) + " names column " +
                                        std::string(column) + ", which is not one of its columns");
        return i;
    };
    if (keys_.empty()) throw std::invalid_argument("table " + std::string(name_) + " has no primary key");
    for (const auto& k : keys_)
        if (k.columns.empty())
            throw std::invalid_argument("table " + std::string(name_) + ": key " + std::string(k.name) +
                                        " has no columns");
    if (!identity.empty()) identity_ = must_have(identity, "the identity");
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
        if (columns_[static_cast<std::size_t>(i)].in_record()) {
            // add() looks at this flag to choose its insert, because a decimal can be refused for
            // its digits.
            decimals_ = decimals_ || columns_[static_cast<std::size_t>(i)].type == ColType::decimal;
            if (!select_list_.empty()) select_list_ += ',';
            select_list_ += columns_[static_cast<std::size_t>(i)].name;
            // The position in record_cols_ is the position in the select list; the reads rely on
            // this to match result column i to its field.
            record_cols_.push_back(i);
        }
    for (const auto& k : keys_) {
        const std::string what = "key " + std::string(k.name);
        std::vector<int> kc;
        for (auto c : k.columns) kc.push_back(must_have(c, what));
        // The order of a key is its own columns followed by the missing primary key columns. With
        // primary key (a, b), a key on (b) is ordered by (b, a). This gives rows with equal key
        // values a fixed order, so a walk can go on after exactly one of them.
        std::vector<int> oc = kc;
        for (auto c : keys_.front().columns) {
            // No check for -1 is needed: the primary key is the first key of the outer loop, so
            // must_have has already accepted its columns.
            int ci = column_index(c);
            bool have = false;
            for (int x : oc) have = have || x == ci;
            if (!have) oc.push_back(ci);
        }
        key_cols_.push_back(std::move(kc));
        order_cols_.push_back(std::move(oc));
    }
}

// Ignores case and returns -1 for an unknown name. The lengths are compared first, since a
// string_view need not end in a NUL and "id" must not match "idx".
int TableDef::column_index(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.size() == name.size() &&
            strncasecmp(columns_[i].name.data(), name.data(), name.size()) == 0)
            return static_cast<int>(i);
    return -1;
}

std::string TableDef::qualified() const { return "YEB." + std::string(name_); }

// ---- Cursor ---------------------------------------------------------------------------

Cursor::Cursor(TableBase& t, std::unique_ptr<RowStore> page, std::unique_ptr<RowStore> anchor)
    : t_(t), page_(std::move(page)), anchor_(std::move(anchor)) {
    // The anchor is a single row, reached as at(0) throughout.
    anchor_->resize(1);
}

// Only sets the state of the walk; the first step runs the query. The statements depend on the key
// through their column names, so another key drops them, while the filter stays in force.
void Cursor::start(int key) {
    if (key != key_) forget_queries();
    key_ = key;
    started_ = true;
    has_anchor_ = false;
    anchor_ref_ = nullptr;
    inclusive_ = false;
    page_valid_ = false;
    page_size_ = 16;
}

void Cursor::start_from(int key, const void* values, bool inclusive) {
    start(key);
    // The values are copied because they may be the table's record, which the next step
    // overwrites.
    anchor_->copy(anchor_->at(0), values);
    has_anchor_ = true;
    inclusive_ = inclusive;
}

// Drops the texts and the pointers only; the statements themselves are not released here.
void Cursor::forget_queries() {
    for (auto& q : queries_) q.built = false, q.st = nullptr;
}

void Cursor::set_filter(std::string sql, std::vector<Value> params) {
    // Only the text shapes the statement. New parameters for the same text are bound by the next
    // fetch(), so the prepared statements stay usable.
    if (sql != filter_) forget_queries();
    filter_ = std::move(sql);
    filter_params_ = std::move(params);
    page_valid_ = false;
}

void Cursor::set_range(int columns, const void* values) {
    const auto& kc = t_.def().key_columns(key_);
    // The range covers the leading columns of the key in force, so start() with the right key
    // comes first. A count beyond the key's columns is cut to them.
    const int n = std::min<int>(columns, static_cast<int>(kc.size()));
    if (n != range_cols_) forget_queries();
    range_cols_ = n;
    range_.clear();
    for (int i = 0; i < range_cols_; ++i)
        range_.push_back(to_value(t_.def().columns()[static_cast<std::size_t>(kc[static_cast<std::size_t>(i)])].value(values)));
    page_valid_ = false;
}

void Cursor::clear_range() {
    if (range_cols_ != 0) forget_queries();
    range_.clear();
    range_cols_ = 0;
    page_valid_ = false;
}

const void* Cursor::current() {
    // The row in the page wins over the anchor. Without a valid page the anchor is the last place
    // known, and null means the cursor has no row.
    if (page_valid_ && idx_ < count_) return static_cast<char*>(page_base_) + idx_ * row_size_;
    return has_anchor_ ? anchor() : nullptr;
}

// Replaces a reference to a followed row by a copy. It must run before that row is overwritten, or
// the walk would go on from the wrong place.
void Cursor::own_anchor() {
    if (anchor_ref_ == nullptr) return;
    anchor_->copy(anchor_->at(0), anchor_ref_);
    anchor_ref_ = nullptr;
}

// Remembers the row by address to spare a copy on each read or write, so the row must stay in
// place until own_anchor(), move_to() or another anchor ends the reference.
void Cursor::follow(const void* row) {
    anchor_ref_ = row;
    has_anchor_ = true;
    inclusive_ = false;
    page_valid_ = false;
}

void Cursor::move_to(const void* row) {
    anchor_ref_ = nullptr;
    // The row may already be the anchor, and then there is nothing to copy.
    if (row != anchor_->at(0)) anchor_->copy(anchor_->at(0), row);
    has_anchor_ = true;
    inclusive_ = false;
    page_valid_ = false;
}

// SELECT ... [WHERE (filter) AND range AND (order columns) > (anchor)] ORDER BY ... LIMIT ?
std::string Cursor::page_sql(bool forward, bool anchored) const {
    // The placeholders come in the order filter, range, anchor, limit, and fetch() must bind them
    // in the same order. A forward page over key (name) with primary key (id) ends in "WHERE
    // (name,id) > (?,?) ORDER BY name,id LIMIT ?".
    const TableDef& d = t_.def();
    const auto& oc = d.order_columns(key_);
    const auto& kc = d.key_columns(key_);
    const auto name = [&](int c) { return d.columns()[static_cast<std::size_t>(c)].name; };
    std::string sql = "SELECT " + d.select_list() + " FROM " + d.qualified();
    bool first = true;
    const auto add = [&] {
        sql += first ? " WHERE " : " AND ";
        first = false;
    };
    if (!filter_.empty()) {
        add();
        // The parentheses keep an OR in the filter from reaching past the conditions that follow
        // it.
        sql += "(" + filter_ + ")";
    }
    for (int i = 0; i < range_cols_; ++i) {
        add();
        sql += name(kc[static_cast<std::size_t>(i)]);
        sql += " = ?";
    }
    if (anchored) {
        add();
        std::string l = "(", r = "(";
        for (std::size_t i = 0; i < oc.size(); ++i) {
            if (i) l += ',', r += ',';
            l += name(oc[i]);
            r += '?';
        }
        // The row comparison goes column by column: after ('B', 7) it takes ('B', 8) as well as
        // the names after 'B'. Comparing each column on its own would lose rows.
        sql += l + ")" + (forward ? (inclusive_ ? " >= " : " > ") : (inclusive_ ? " <= " : " < ")) + r + ")";
    }
    sql += " ORDER BY ";
    for (std::size_t i = 0; i < oc.size(); ++i) {
        if (i) sql += ',';
        sql += name(oc[i]);
        // DESC applies to a single column, so a backward walk needs it on each one.
        if (!forward) sql += " DESC";
    }
    sql += " LIMIT ?";
    return sql;
}

// The text is built once per shape of the walk; the statement is prepared once per open.
Cursor::PageQuery& Cursor::page_query(bool forward, bool anchored) {
    // Pages with and without an anchor have a slot each, so the first page of a new walk does not
    // displace the statement for the following ones.
    PageQuery& q = queries_[anchored ? 1 : 0];
    if (!q.built || q.forward != forward || (anchored && q.inclusive != inclusive_)) {
        q.sql = page_sql(forward, anchored);
        q.built = true;
        q.forward = forward;
        q.inclusive = inclusive_;
        q.st = nullptr;
    }
    return q;
}

bool Cursor::check_filter() {
    if (filter_.empty()) {
        clear_error();
        return true;
    }
    Lease lease;
    if (!lease) return false;
    // Only preparing is tested, with the plainest page, so no parameters are needed and no rows
    // are read.
    PageQuery& q = page_query(true, false);
    Statement* st = lease->prepare(q.sql);
    if (st == nullptr) {
        set_driver_error(lease->last_error(), false);
        // Comes after set_driver_error, so that this code is the one that remains.
        thread_error().error_code = kErrBadFilter;
        return false;
    }
    // The statement is kept for the first fetch() only if it was prepared on the table's own
    // connection.
    if (lease.get() == t_.conn_) q.st = st, q.conn = t_.conn_, q.opened = t_.opens_;
    clear_error();
    return true;
}

bool Cursor::fetch(bool forward) {
    Lease lease;
    if (!t_.ensure_open()) return false;
    const TableDef& d = t_.def();
    PageQuery& q = page_query(forward, has_anchor_);
    // Comparing the connection is not enough: after a close and an open the address may be the
    // same, and opens_ tells the two openings apart.
    if (q.st == nullptr || q.conn != t_.conn_ || q.opened != t_.opens_) {
        q.st = t_.conn_->prepare(q.sql);
        if (q.st == nullptr) {
            set_driver_error(t_.conn_->last_error(), false);
            return false;
        }
        q.conn = t_.conn_;
        q.opened = t_.opens_;
        if (filter_.empty()) q.st->mark_plain();  // a caller's filter may still fail on its own
    }
    Statement* st = q.st;
    std::vector<Param>& ps = t_.params_;
    ps.clear();
    for (const auto& v : filter_params_) ps.push_back(to_param(v));
    const auto& kc = d.key_columns(key_);
    for (int i = 0; i < range_cols_; ++i)
        ps.push_back(column_param(d.columns()[static_cast<std::size_t>(kc[static_cast<std::size_t>(i)])],
                                  range_[static_cast<std::size_t>(i)]));
    // One value for each order column, matching the row comparison in page_sql().
    if (has_anchor_)
        for (int c : d.order_columns(key_)) ps.push_back(d.columns()[static_cast<std::size_t>(c)].value(anchor()));
    ps.push_back(static_cast<std::int64_t>(page_size_));
    if (!st->execute(ps)) {
        st->reset();
        set_driver_error(t_.conn_->last_error(), false);
        return false;
    }
    const auto& rc = d.record_columns();
    const Column* cols = d.columns().data();
    const int* rci = rc.data();
    const int ncols = static_cast<int>(rc.size());
    if (page_->size() < page_size_) page_->resize(page_size_);
    auto* base = static_cast<char*>(page_->at(0));
    const std::size_t row_size = page_->row_size();
    std::size_t n = 0;
    while (n < page_size_ && st->next_row()) {
        void* row = base + n++ * row_size;
        for (int i = 0; i < ncols; ++i) cols[rci[i]].set(row, *st, i);
    }
    // next_row() also returns false on an error, so without this check a broken read would pass
    // for the end of the table.
    if (!t_.conn_->last_error().ok()) {
        st->reset();
        set_driver_error(t_.conn_->last_error(), false);
        return false;
    }
    st->reset();
    page_base_ = base;
    row_size_ = row_size;
    // A short page proves that no rows follow. A full one leaves it open, and step() has to ask
    // again.
    page_full_ = n == page_size_;
    // Pages grow while the walk goes on, up to some 2 MB of records (a query per page).
    std::size_t cap = std::clamp<std::size_t>((std::size_t{2} << 20) / row_size, 1024, 8192);
    // Applies to the next page. For records of 1000 bytes the cap is 2097, and the pages hold 16,
    // 64, 256, 1024 and then 2097 rows.
    if (page_size_ < cap) page_size_ = std::min(page_size_ * 4, cap);
    count_ = n;
    page_valid_ = true;
    idx_ = 0;
    forward_ = forward;
    // A later write on the connection changes the generation, and step() then reads a new page
    // instead of trusting this one.
    gen_ = t_.conn_->write_generation();
    return true;
}

bool Cursor::step(bool forward) {
    // The next row of the page in memory, while nothing was written since it was read.
    if (page_valid_ && forward == forward_ && idx_ + 1 < count_ && t_.conn_ != nullptr &&
        t_.checked_ == connection_state() && gen_ == t_.conn_->write_generation()) {
        ++idx_;
        page_->copy(t_.rec_, static_cast<char*>(page_base_) + idx_ * row_size_);
        // From here put() and erase() apply to this cursor's row, and the copy in local_ no longer
        // counts.
        t_.cur_src_ = this;
        t_.has_local_ = false;
        clear_error();
        return true;
    }
    if (!t_.ensure_open()) return false;
    // A walk that was not started takes the primary key from its beginning; start() also drops an
    // anchor set before.
    if (!started_) start(0);
    bool fresh = page_valid_ && forward == forward_ && gen_ == t_.conn_->write_generation();
    if (fresh && idx_ + 1 < count_) {
        ++idx_;
    } else {
        // The current row becomes the anchor before fetch() overwrites the page buffer. This also
        // serves a change of direction: at row 5 of rows 1 to 16, a step back asks for the rows
        // before 5 and gets 4, 3, 2 and 1.
        if (page_valid_ && idx_ < count_) {
            anchor_ref_ = nullptr;
            anchor_->copy(anchor_->at(0), static_cast<char*>(page_base_) + idx_ * row_size_);
            has_anchor_ = true;
            inclusive_ = false;
        }
        // The last page was short and nothing was written since, so the end is reported without a
        // query. The anchor stays on the last row, from which a step back goes on.
        if (fresh && !page_full_) {
            page_valid_ = false;
            set_error(kErrNoRecord);
            return false;
        }
        page_valid_ = false;
        if (!fetch(forward)) return false;
        // Only the first page after start_from() may include the anchor. The flag is cleared after
        // a successful fetch, so a repeat after a failure still starts at the same row.
        inclusive_ = false;
        if (count_ == 0) {
            page_valid_ = false;
            set_error(kErrNoRecord);
            return false;
        }
    }
    page_->copy(t_.rec_, static_cast<char*>(page_base_) + idx_ * row_size_);
    t_.cur_src_ = this;
    t_.has_local_ = false;
    clear_error();
    return true;
}

// ---- TableBase ------------------------------------------------------------------------

TableBase::TableBase(const TableDef& def) : def_(def) {}
TableBase::~TableBase() = default;

// Has to run before the table is used, since the walks and reads use rec_, scan_ and local_
// without a check.
void TableBase::init_cursor() {
    rec_ = record();
    scan_ = std::make_unique<Cursor>(*this, make_store(), make_store());
    local_ = make_store();
    local_->resize(1);
}

// If the current row lies in this cursor, it is copied into local_, so that put() and erase()
// still have their row without the cursor.
void detach_cursor(TableBase& t, Cursor* c) {
    if (t.cur_src_ != c) return;
    if (const void* row = c->current()) {
        t.scan_->own_anchor();  // the walk may follow the row about to be replaced
        t.local_->copy(t.local_->at(0), row);
        t.has_local_ = true;
    }
    t.cur_src_ = nullptr;
}

bool TableBase::is_open() const {
    if (conn_ == nullptr) return false;
    std::uint64_t state = connection_state();  // before the look, so that no change slips by
    // An unchanged state means the last full look still holds. Otherwise the table counts as open
    // only while the thread still has the same live connection in the same epoch.
    if (state == checked_) return true;
    bool open = epoch_ == thread_epoch() && thread_connection() == conn_ && conn_->alive();
    if (open) checked_ = state;
    return open;
}

bool TableBase::open() {
    if (is_open()) return true;
    close();
    Lease l;
    if (!l) return false;
    // Reads no rows, but fails if the table does not exist.
    std::string sql = "SELECT 1 FROM " + def_.qualified() + " WHERE 1 = 0";
    Statement* st = l->prepare(sql);
    if (st == nullptr || !st->execute({})) {
        // A reference to the connection's error, so its code and message are taken before the
        // statement is reset.
        const DriverError& e = l->last_error();
        if (e.code == kTableMissing) {
            set_error(kErrTableMissing);
            thread_error().file_error_code = e.code;
            thread_error().file_error = e.message;
        } else {
            set_driver_error(e, false);
        }
        if (st) st->reset();
        return false;
    }
    st->reset();
    // Set only after the probe has succeeded, so a failed open leaves the table closed.
    conn_ = l.get();
    skips_duplicates_ = conn_->dialect().skips_duplicates();
    ++opens_;
    epoch_ = thread_epoch();
    stmts_.assign(kGet0 + def_.keys().size(), nullptr);
    clear_error();
    return true;
}

// Does not open anything. If the connection was lost, close() drops the statements and the current
// row that came from it, and the caller must open the table again.
bool TableBase::ensure_open() {
    if (is_open()) return true;
    if (conn_ != nullptr) close();
    set_error(kErrNotOpen);
    return false;
}

void TableBase::close() {
    conn_ = nullptr;
    checked_ = 0;
    stmts_.clear();
    if (scan_) scan_->invalidate();
    cur_src_ = nullptr;
    has_local_ = false;
}

Statement* TableBase::stmt(int slot, const std::string& sql) {
    // A reference to the slot: a failed prepare leaves it null, and the next call tries again.
    Statement*& s = stmts_[static_cast<std::size_t>(slot)];
    if (s == nullptr) s = conn_->prepare(sql);
    if (s == nullptr) set_driver_error(conn_->last_error(), false);
    return s;
}

// The statement of the slot, its text built only the first time on this connection.
template <class Build>
Statement* TableBase::stmt_lazy(int slot, Build&& build) {
    // The text is built only for an empty slot, so it must depend on the slot and the definition
    // alone, not on the values of one call.
    Statement* s = stmts_[static_cast<std::size_t>(slot)];
    return s != nullptr ? s : stmt(slot, build());
}

// Gives the record the contents of a newly made row. The current row and the place of the walk
// stay as they are.
void TableBase::clear() {
    auto fresh = make_store();
    fresh->resize(1);
    fresh->copy(record(), fresh->at(0));
}

// " WHERE k1 = ? AND k2 = ?" over the primary key.
std::string TableBase::key_where() const {
    std::string where;
    for (int c : def_.key_columns(0)) {
        where += where.empty() ? " WHERE " : " AND ";
        where += std::string(def_.columns()[static_cast<std::size_t>(c)].name) + " = ?";
    }
    return where;
}

void TableBase::bind_key_of(const void* row, std::vector<Param>& out) const {
    for (int c : def_.key_columns(0)) out.push_back(def_.columns()[static_cast<std::size_t>(c)].value(row));
}

const void* TableBase::current_row() {
    if (cur_src_) return cur_src_->current();
    return has_local_ ? local_->at(0) : nullptr;
}

bool TableBase::has_current() { return current_row() != nullptr; }

// The buffer becomes the current row, and the table's own walk goes on after it.
void TableBase::set_current_local() {
    local_->copy(local_->at(0), record());
    has_local_ = true;
    cur_src_ = nullptr;
    // The walk refers to local_ instead of copying it, which is why detach_cursor() calls
    // own_anchor() before it changes that row.
    scan_->follow(local_->at(0));
}

// Looks up the row by the key fields in the record. If several rows share them, the first in the
// key's order is read. The key of the walk does not change; set() chooses it.
bool TableBase::get(int key) {
    Lease lease;
    if (!ensure_open()) return false;
    const auto& kc = def_.key_columns(key);
    Statement* st = stmt_lazy(kGet0 + key, [&] {
        const auto& oc = def_.order_columns(key);
        std::string sql = "SELECT " + def_.select_list() + " FROM " + def_.qualified() + " WHERE ";
        for (std::size_t i = 0; i < kc.size(); ++i) {
            if (i) sql += " AND ";
            sql += std::string(def_.columns()[static_cast<std::size_t>(kc[i])].name) + " = ?";
        }
        sql += " ORDER BY ";
        for (std::size_t i = 0; i < oc.size(); ++i) {
            if (i) sql += ',';
            sql += def_.columns()[static_cast<std::size_t>(oc[i])].name;
        }
        sql += " LIMIT 1";
        return sql;
    });
    if (!st) return false;
    // The text comes from the definition alone, without a caller's filter, the same condition
    // under which fetch() marks its statement.
    st->mark_plain();
    params_.clear();
    for (int c : kc) params_.push_back(def_.columns()[static_cast<std::size_t>(c)].value(record()));
    if (!st->execute(params_)) {
        st->reset();
        set_driver_error(conn_->last_error(), false);
        return false;
    }
    if (!st->next_row()) {
        st->reset();
        // No row can mean an error or no match, and only the latter gives kErrNotFound.
        if (!conn_->last_error().ok()) return set_driver_error(conn_->last_error(), false), false;
        set_error(kErrNotFound);
        return false;
    }
    const auto& rc = def_.record_columns();
    for (std::size_t i = 0; i < rc.size(); ++i)
        def_.columns()[static_cast<std::size_t>(rc[i])].set(record(), *st, static_cast<int>(i));
    st->reset();
    set_current_local();
    scan_->inclusive_ = false;
    clear_error();
    return true;
}

void TableBase::set(int key) { scan_->start(key); }
// The first step includes a row equal to the record, in either direction.
void TableBase::set_from(int key) { scan_->start_from(key, record(), true); }

// A step within the page in memory needs no connection; fetch() takes it for a page.
bool TableBase::next() { return scan_->step(true); }
bool TableBase::previous() { return scan_->step(false); }

// The record's columns as the parameters of a statement, in select order.
void TableBase::bind_record() {
    // params_ is shared by the table's operations, so it must be filled again for each statement.
    const auto& rc = def_.record_columns();
    const Column* cols = def_.columns().data();
    params_.resize(rc.size());
    for (std::size_t i = 0; i < rc.size(); ++i) params_[i] = cols[rc[i]].value(rec_);
}

bool TableBase::add() {
    Lease lease;
    if (!ensure_open()) return false;
    bind_record();
    const bool decimals = def_.has_decimals();
    const auto lists = [&] {
        std::pair<std::string, std::string> l;
        for (int c : def_.record_columns()) {
            if (!l.first.empty()) l.first += ',', l.second += ',';
            l.first += def_.columns()[static_cast<std::size_t>(c)].name;
            l.second += '?';
        }
        return l;
    };
    // Texts are cut to their columns and no value is NULL, so only a duplicate can refuse
    // the row: where a failed statement would cost a savepoint, the insert skips it and
    // the duplicate is told by the row not written. A decimal past its digits can still
    // fail, so a row holding one keeps the guarded insert.
    Statement* st = nullptr;
    if (!decimals && skips_duplicates_) {
        st = stmt_lazy(kInsertSkip, [&] {
            const auto [cols, qs] = lists();
            return conn_->dialect().insert_skipping_duplicates(def_.qualified(), cols, qs);
        });
        if (st) st->mark_plain();
    } else {
        st = stmt_lazy(kInsert, [&] {
            const auto [cols, qs] = lists();
            return "INSERT INTO " + def_.qualified() + " (" + cols + ") VALUES (" + qs + ")";
        });
    }
    if (!st) return false;
    bool ok = st->execute(params_);
    // No exception to the rule for the guarded insert: only a plain statement can report a skipped
    // row, recognised by zero changes. They are read before the reset.
    const bool skipped = ok && st->plain() && st->changes() == 0;
    st->reset();
    if (!ok) return set_driver_error(conn_->last_error()), false;
    // Builds the error a duplicate would have raised, so that callers see a duplicate key
    // whichever insert was used.
    if (skipped)
        return set_driver_error(DriverError{std::string(kDuplicateKey),
                                            "duplicate key value violates a unique key of " + def_.qualified()}),
               false;
    set_current_local();
    clear_error();
    return true;
}

bool TableBase::add_identity() {
    Lease lease;
    if (!ensure_open()) return false;
    int id = def_.identity();
    // Without an identity column there is no value to read back, and the ordinary insert does.
    if (id < 0) return add();
    const Column& idc = def_.columns()[static_cast<std::size_t>(id)];
    Statement* st = stmt_lazy(kInsertId, [&] {
        std::string cols, qs;
        for (int c : def_.record_columns()) {
            if (c == id) continue;
            if (!cols.empty()) cols += ',', qs += ',';
            cols += def_.columns()[static_cast<std::size_t>(c)].name;
            qs += '?';
        }
        return conn_->dialect().insert_with_identity(def_.qualified(), cols, qs, idc.name);
    });
    if (!st) return false;
    params_.clear();
    for (int c : def_.record_columns())
        if (c != id) params_.push_back(def_.columns()[static_cast<std::size_t>(c)].value(record()));
    bool ok = st->execute(params_) && st->next_row();
    // The new identity goes into the record before set_current_local() copies it, or the current
    // row would carry the old value and a later put() would search for the wrong key.
    if (ok) idc.set(record(), *st, 0);
    st->reset();
    if (!ok) return set_driver_error(conn_->last_error()), false;
    set_current_local();
    clear_error();
    return true;
}

// Inserts the record with one column computed by the caller's SQL, unless the caller's condition
// finds a row. In that case it returns true with added false; false means an error.
bool TableBase::add_chosen(const Chosen& ch, bool& added) {
    added = false;
    Lease lease;
    if (!ensure_open()) return false;
    const int id = def_.identity();
    const int target = def_.column_index(ch.column);
    if (target < 0 || target == id) {
        set_driver_error(DriverError{"42703", "no column " + std::string(ch.column) + " to choose in " +
                                                  def_.qualified()});
        return false;
    }
    const Column* cols = def_.columns().data();
    std::string names, values;
    params_.clear();
    for (int c : def_.record_columns()) {
        if (c == id) continue;
        if (!names.empty()) names += ',', values += ',';
        names += cols[c].name;
        if (c == target) {
            values += "(" + std::string(ch.value_sql) + ")";
            // Parameters follow their places in the text. For columns a, n, b with n chosen by two
            // parameters and one in the condition, the order is a, v1, v2, b, u1.
            params_.insert(params_.end(), ch.value_params.begin(), ch.value_params.end());
        } else {
            values += '?';
            params_.push_back(cols[c].value(record()));
        }
    }
    params_.insert(params_.end(), ch.unless_params.begin(), ch.unless_params.end());
    const std::string idname = id >= 0 ? std::string(cols[id].name) : std::string();
    const std::string returned = (id >= 0 ? idname + "," : std::string()) + std::string(cols[target].name);
    // The text differs with the caller's conditions, so the connection's cache keeps it.
    Statement* st = conn_->prepare(conn_->dialect().insert_selecting(
        def_.qualified(), names, values, idname, "NOT EXISTS (" + std::string(ch.unless_sql) + ")", returned));
    if (st == nullptr) return set_driver_error(conn_->last_error(), false), false;
    const bool ok = st->execute(params_);
    added = ok && st->next_row();
    if (added) {
        int i = 0;
        // Matches the order in returned: with an identity it is column 0 and the chosen one column
        // 1, otherwise the chosen one is column 0.
        if (id >= 0) cols[id].set(record(), *st, i++);
        cols[target].set(record(), *st, i);
    }
    st->reset();
    // No returned row is a success only if the connection reports no error; then the condition
    // kept the row out.
    if (!ok || (!added && !conn_->last_error().ok())) {
        added = false;
        return set_driver_error(conn_->last_error()), false;
    }
    if (added) set_current_local();
    clear_error();
    return true;
}

bool TableBase::write_current(Cursor* src) {
    Lease lease;
    if (!ensure_open()) return false;
    // A cursor may write only while the current row is its own. Another read or write on the table
    // takes that away until the cursor steps again.
    if (src != nullptr && cur_src_ != src) {
        set_error(kErrNoRecord);
        return false;
    }
    const void* cur = current_row();
    if (cur == nullptr) {
        set_error(kErrNoRecord);
        return false;
    }
    Statement* st = stmt_lazy(kUpdate, [&] {
        std::string sets;
        for (int c : def_.record_columns()) {
            if (!sets.empty()) sets += ',';
            sets += std::string(def_.columns()[static_cast<std::size_t>(c)].name) + " = ?";
        }
        return "UPDATE " + def_.qualified() + " SET " + sets + key_where();
    });
    if (!st) return false;
    bind_record();
    // The key comes from the current row, not from the record, so the key itself can be changed:
    // with 5 read and 7 in the record, it runs SET id = 7 WHERE id = 5.
    bind_key_of(cur, params_);
    bool ok = st->execute(params_);
    std::int64_t n = ok ? st->changes() : 0;
    st->reset();
    if (!ok) return set_driver_error(conn_->last_error()), false;
    // The row was deleted or its key changed since it was read.
    if (n == 0) {
        set_error(kErrNoRecord);
        return false;
    }
    // The cursor goes on after the row's new place, which matters when the update changed a column
    // of its key.
    if (src) src->move_to(record());
    set_current_local();
    clear_error();
    return true;
}

bool TableBase::put() { return write_current(nullptr); }

bool TableBase::erase_current(Cursor* src) {
    Lease lease;
    if (!ensure_open()) return false;
    if (src != nullptr && cur_src_ != src) {
        set_error(kErrNoRecord);
        return false;
    }
    const void* cur = current_row();
    if (cur == nullptr) {
        set_error(kErrNoRecord);
        return false;
    }
    Statement* st = stmt_lazy(kDelete, [&] { return "DELETE FROM " + def_.qualified() + key_where(); });
    if (!st) return false;
    params_.clear();
    bind_key_of(cur, params_);
    // The number of deleted rows is not looked at, so a row that is already gone counts as erased.
    bool ok = st->execute(params_);
    st->reset();
    if (!ok) return set_driver_error(conn_->last_error()), false;
    // The walk goes on after the deleted row's place.
    auto keep = make_store();
    keep->resize(1);
    // cur may point into the anchor, the page or local_, which the following lines change, so the
    // row is copied first.
    keep->copy(keep->at(0), cur);
    if (src) src->move_to(keep->at(0));
    scan_->move_to(keep->at(0));
    cur_src_ = nullptr;
    has_local_ = false;
    clear_error();
    return true;
}

bool TableBase::erase() { return erase_current(nullptr); }

// Saves the primary key of the current row for reget(). Without a current row the key stays empty,
// and reget() then answers kErrNotFound.
Position TableBase::position() {
    Position p;
    const void* cur = current_row();
    if (!cur) return p;
    for (int c : def_.key_columns(0)) p.key.push_back(to_value(def_.columns()[static_cast<std::size_t>(c)].value(cur)));
    return p;
}

bool TableBase::reget(const Position& p) {
    Lease lease;
    if (!ensure_open()) return false;
    const auto& kc = def_.key_columns(0);
    if (p.key.size() != kc.size()) {
        set_error(kErrNotFound);
        return false;
    }
    std::vector<Value> keep = p.key;
    Statement* st = stmt_lazy(kExists, [&] { return "SELECT " + def_.select_list() + " FROM " + def_.qualified() + key_where(); });
    if (!st) return false;
    st->mark_plain();
    params_.clear();
    for (std::size_t i = 0; i < kc.size(); ++i)
        params_.push_back(column_param(def_.columns()[static_cast<std::size_t>(kc[i])], keep[i]));
    if (!st->execute(params_)) {
        st->reset();
        return set_driver_error(conn_->last_error(), false), false;
    }
    if (!st->next_row()) {
        st->reset();
        set_error(kErrNotFound);
        return false;
    }
    const auto& rc = def_.record_columns();
    for (std::size_t i = 0; i < rc.size(); ++i)
        def_.columns()[static_cast<std::size_t>(rc[i])].set(record(), *st, static_cast<int>(i));
    st->reset();
    set_current_local();
    clear_error();
    return true;
}

bool view_not_open() {
    set_error(kErrViewNotOpen);
    return false;
}

}  // namespace yeb::db

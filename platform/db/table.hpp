// Tables of the data dictionary as the runtime's file driver offers them: a record buffer,
// keys, sequential access in key order, keyed reads, writes of the current row, views
// with filters and ranges. Each thread opens its own tables on its own connection.
//
//   struct SesjeRec { std::int32_t SES_SesjaID = 0; ... static const db::TableDef& def(); };
//   db::Table<SesjeRec>& t = db::thread_table<SesjeRec>();   // this thread's table
//   t.rec.SES_SesjaID = 7; if (t.get(0)) ...                 // key 0 = the primary key
//
// Sequential reads walk the key order (key columns, then the primary key for ties) in
// pages; a write on the connection makes the walk read again from the row it stands on,
// so next() after put() goes on from the row as written. Failures leave ERRORCODE/FERROR.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/db/connection.hpp"
#include "platform/num/decimal.hpp"

namespace yeb::db {

enum class ColType : std::uint8_t { i16, i32, u8, i64, real, text, bytes, stream, decimal };

struct Column {
    std::string_view name;
    ColType type = ColType::i32;
    unsigned width = 0;  // text: characters kept
    std::uint8_t precision = 0, scale = 0;  // decimal: DECIMAL(precision, scale)
    Param (*get)(const void* rec, unsigned width) = nullptr;
    void (*set)(void* rec, Statement& st, int col) = nullptr;
    bool in_record() const { return type != ColType::stream; }
    Param value(const void* rec) const { return get(rec, width); }
};

namespace detail {
template <class M>
struct member_of;
template <class R, class T>
struct member_of<T R::*> {
    using record = R;
    using type = T;
};
std::string_view clip(std::string_view s, unsigned width);
// The value's units at `scale` places; a value with more than `precision` digits is
// refused (std::overflow_error): a column never keeps a number other than the one given.
std::int64_t units(const num::Decimal& v, int scale, int precision);
}  // namespace detail

// A record member as a column. Text members keep at most `width` characters.
template <auto M>
Column col(std::string_view name, unsigned width = 0) {
    using R = typename detail::member_of<decltype(M)>::record;
    using T = typename detail::member_of<decltype(M)>::type;
    Column c;
    c.name = name;
    c.width = width;
    if constexpr (std::is_same_v<T, std::string>) {
        c.type = width == 0 ? ColType::bytes : ColType::text;
        if (width == 0)
            c.get = [](const void* r, unsigned) -> Param {
                return BytesView{static_cast<const R*>(r)->*M};
            };
        else
            c.get = [](const void* r, unsigned w) -> Param {
                return detail::clip(static_cast<const R*>(r)->*M, w);
            };
        c.set = [](void* r, Statement& st, int i) {
            auto v = st.get_text(i);
            (static_cast<R*>(r)->*M).assign(v.data(), v.size());
        };
    } else {
        static_assert(std::is_arithmetic_v<T>, "a column is a number or a std::string");
        if constexpr (std::is_floating_point_v<T>)
            c.type = ColType::real;
        else if constexpr (sizeof(T) == 1)
            c.type = ColType::u8;
        else if constexpr (sizeof(T) == 2)
            c.type = ColType::i16;
        else if constexpr (sizeof(T) == 4)
            c.type = ColType::i32;
        else
            c.type = ColType::i64;
        c.get = [](const void* r, unsigned) -> Param { return static_cast<const R*>(r)->*M; };
        c.set = [](void* r, Statement& st, int i) {
            if constexpr (std::is_floating_point_v<T>)
                static_cast<R*>(r)->*M = static_cast<T>(st.get_double(i));
            else
                static_cast<R*>(r)->*M = static_cast<T>(st.get_int(i));
        };
    }
    return c;
}

// A num::Decimal member as a DECIMAL(P, S) column, kept exactly: every value is rounded to
// S places when written. P is at most 18, so that the units fit a 64-bit integer.
template <auto M, int P, int S>
Column dec_col(std::string_view name) {
    static_assert(P > 0 && P <= 18 && S >= 0 && S <= P, "DECIMAL(P, S) with P up to 18");
    using R = typename detail::member_of<decltype(M)>::record;
    static_assert(std::is_same_v<typename detail::member_of<decltype(M)>::type, num::Decimal>);
    Column c;
    c.name = name;
    c.type = ColType::decimal;
    c.precision = P;
    c.scale = S;
    c.get = [](const void* r, unsigned) -> Param {
        return Param::scaled(detail::units(static_cast<const R*>(r)->*M, S, P), S);
    };
    c.set = [](void* r, Statement& st, int i) {
        static_cast<R*>(r)->*M = num::Decimal::from_units(st.get_scaled(i, S), S);
    };
    return c;
}

// A binary column that is not part of the record: read and written by streaming (blob.hpp).
inline Column stream_col(std::string_view name) {
    Column c;
    c.name = name;
    c.type = ColType::stream;
    return c;
}

struct Key {
    std::string_view name;
    std::vector<std::string_view> columns;
    bool unique = false;
};

// One table of the data dictionary. keys[0] is the primary key. A key or identity column
// that is not among the columns (or a table without a key) throws std::invalid_argument
// naming the table and the column: a definition is checked once, when it is built.
class TableDef {
public:
    TableDef(std::string_view name, std::string_view prefix, std::vector<Column> columns,
             std::vector<Key> keys, std::string_view identity = {});

    std::string_view name() const { return name_; }
    std::string_view prefix() const { return prefix_; }
    const std::vector<Column>& columns() const { return columns_; }
    const std::vector<Key>& keys() const { return keys_; }
    int identity() const { return identity_; }  // column index, -1 none
    int column_index(std::string_view name) const;  // case-insensitive, -1 none

    // Record columns in select order and, per key, its column indexes and its full order
    // (key columns, then primary-key columns not already in it).
    const std::vector<int>& record_columns() const { return record_cols_; }
    const std::vector<int>& key_columns(int key) const { return key_cols_[key]; }
    const std::vector<int>& order_columns(int key) const { return order_cols_[key]; }
    const std::string& select_list() const { return select_list_; }
    bool has_decimals() const { return decimals_; }  // among the record columns
    std::string qualified() const;  // "YEB.<name>"

private:
    std::string_view name_, prefix_;
    std::vector<Column> columns_;
    std::vector<Key> keys_;
    int identity_ = -1;
    bool decimals_ = false;
    std::vector<int> record_cols_;
    std::vector<std::vector<int>> key_cols_, order_cols_;
    std::string select_list_;
};

class TableBase;
class Session;

// Record storage of one record type, for the pages of a walk: one array of records.
struct RowStore {
    virtual ~RowStore() = default;
    virtual std::size_t size() const = 0;
    virtual void resize(std::size_t n) = 0;
    virtual void* at(std::size_t i) = 0;
    virtual void copy(void* dst, const void* src) const = 0;
    // Bytes of one record: the records of a store lie this far apart, from at(0).
    virtual std::size_t row_size() const = 0;
};

template <class R>
struct RowStoreOf final : RowStore {
    std::vector<R> rows;
    std::size_t size() const override { return rows.size(); }
    void resize(std::size_t n) override { rows.resize(n); }
    void* at(std::size_t i) override { return &rows[i]; }
    void copy(void* dst, const void* src) const override {
        *static_cast<R*>(dst) = *static_cast<const R*>(src);
    }
    std::size_t row_size() const override { return sizeof(R); }
};

// The primary-key values of one row.
struct Position {
    std::vector<Value> key;
    bool empty() const { return key.empty(); }
};

// A column's value kept as a Value (a key of a Position, a range) back as the column binds
// it: a decimal's exact text as its units at the column's scale, anything else as it is.
Param column_param(const Column& c, const Value& v);

// A walk in key order over a table's rows, optionally filtered and limited to a range.
class Cursor {
public:
    Cursor(TableBase& t, std::unique_ptr<RowStore> page, std::unique_ptr<RowStore> anchor);

    void start(int key);                // before the first row of the order
    void start_from(int key, const void* values, bool inclusive = true);  // at these key values
    bool step(bool forward);            // reads the next/previous row into the table's buffer
    void set_filter(std::string sql, std::vector<Value> params);
    void set_range(int columns, const void* values);  // rows sharing these leading key values
    void clear_range();
    int key() const { return key_; }
    const std::string& filter() const { return filter_; }
    const std::vector<Value>& filter_params() const { return filter_params_; }
    // The row last read (null when none).
    const void* current();
    // Continue after `row` (the row as written by put, or as reread).
    void move_to(const void* row);
    void invalidate() { page_valid_ = false; }
    // Prepares the first page's statement with the filter: false (ERRORCODE 36) when the
    // engine refuses it. The statement stays in the connection's cache for the walk.
    bool check_filter();

private:
    friend class TableBase;
    friend void detach_cursor(TableBase& t, Cursor* c);
    // A page's statement: its text and, once prepared, the statement itself, kept while
    // the filter, the range and the key stay as they are and the table stays open.
    struct PageQuery {
        std::string sql;
        Statement* st = nullptr;
        const Connection* conn = nullptr;
        std::uint64_t opened = 0;  // the table's open count it was prepared under
        bool built = false, forward = true, inclusive = false;
    };
    bool fetch(bool forward);
    PageQuery& page_query(bool forward, bool anchored);
    void forget_queries();
    std::string page_sql(bool forward, bool anchored) const;
    const void* anchor() const { return anchor_ref_ ? anchor_ref_ : anchor_->at(0); }
    void follow(const void* row);  // like move_to, `row` kept where it is, not copied
    void own_anchor();             // copies a followed row into anchor_
    TableBase& t_;
    std::unique_ptr<RowStore> page_, anchor_;
    // The row to go on from when it is the table's current row kept by the table (after
    // a keyed read or a write): followed there instead of copied.
    const void* anchor_ref_ = nullptr;
    PageQuery queries_[2];  // from the start of the order, from the anchor
    int key_ = 0;
    bool started_ = false;     // a key order was chosen
    bool has_anchor_ = false;  // anchor() holds the row to go on from
    bool inclusive_ = false;   // the anchor row itself qualifies
    bool forward_ = true;
    bool page_valid_ = false;
    bool page_full_ = false;
    std::size_t idx_ = 0;
    std::size_t count_ = 0;
    std::size_t page_size_ = 16;
    void* page_base_ = nullptr;  // the page's first record, row_size_ bytes apart
    std::size_t row_size_ = 0;
    std::uint64_t gen_ = 0;
    std::string filter_;
    std::vector<Value> filter_params_;
    std::vector<Value> range_;
    int range_cols_ = 0;
};

class TableBase {
public:
    explicit TableBase(const TableDef& def);
    TableBase(const TableBase&) = delete;
    TableBase& operator=(const TableBase&) = delete;
    virtual ~TableBase();

    const TableDef& def() const { return def_; }

    // Binds the table to the calling thread's connection (connecting it when needed) and
    // checks that the table exists. False: ERRORCODE 37 (no connection), 2 or 90.
    bool open();
    // The real state: bound to the thread's current, live connection.
    bool is_open() const;
    void close();

    void clear();                  // the buffer to its empty values
    bool get(int key);             // the first row whose key columns equal the buffer's
    void set(int key = 0);         // walk from the start of the key order
    void set_from(int key);        // walk from the buffer's values of the key
    bool next();
    bool previous();
    bool add();                    // the buffer as a new row; 40 on a duplicate key
    bool add_identity();           // likewise, the database assigns the identity column
    // A new row whose `column` the database chooses in the same statement as the write:
    // `value_sql`, a scalar subquery over `value_params`; the row is written only when
    // `unless_sql`, a query over `unless_params`, finds no row. Nothing can come between
    // the choice and the write. True when the statement ran; `added` tells whether it wrote
    // the row, which then holds the chosen value and the identity the database assigned.
    struct Chosen {
        std::string_view column;
        std::string_view value_sql;
        std::span<const Param> value_params;
        std::string_view unless_sql;
        std::span<const Param> unless_params;
    };
    bool add_chosen(const Chosen& c, bool& added);
    bool put();                    // the buffer over the current row
    bool erase();                  // deletes the current row
    Position position();           // of the current row (empty when none)
    bool reget(const Position& p); // reads that row again; it becomes the current row
    bool has_current();

    Connection* connection() const { return conn_; }

protected:
    virtual void* record() = 0;
    virtual const void* record() const = 0;
    virtual std::unique_ptr<RowStore> make_store() const = 0;
    void init_cursor();

private:
    friend class Cursor;
    template <class R>
    friend class View;
    bool ensure_open();
    bool write_current(Cursor* src);
    bool erase_current(Cursor* src);
    const void* current_row();
    void set_current_local();
    void bind_key_of(const void* row, std::vector<Param>& out) const;
    void bind_record();
    Statement* stmt(int slot, const std::string& sql);
    template <class Build>
    Statement* stmt_lazy(int slot, Build&& build);
    std::string key_where() const;

    const TableDef& def_;
    Connection* conn_ = nullptr;
    std::uint64_t opens_ = 0;  // counts the opens: a cursor's statements belong to one
    bool skips_duplicates_ = false;  // the engine's insert can skip a duplicate row
    std::uint64_t epoch_ = 0;
    mutable std::uint64_t checked_ = 0;  // connection_state() when last found open
    std::vector<Statement*> stmts_;
    void* rec_ = nullptr;  // record(), for the walk's every step
    std::unique_ptr<Cursor> scan_;
    std::unique_ptr<RowStore> local_;  // the current row when no cursor holds it
    Cursor* cur_src_ = nullptr;
    bool has_local_ = false;
    std::vector<Param> params_;
    friend void detach_cursor(TableBase& t, Cursor* c);
};

template <class R>
class Table final : public TableBase {
public:
    Table() : TableBase(R::def()) { init_cursor(); }
    R rec{};

    R save_buffer() const { return rec; }
    void restore_buffer(const R& r) { rec = r; }

    // The buffer and the walk's position together (restored on a procedure's exit).
    struct State {
        R buffer;
        Position pos;
    };
    State save_state() { return State{rec, position()}; }
    void restore_state(const State& s) {
        if (!s.pos.empty()) reget(s.pos);
        rec = s.buffer;
    }

protected:
    void* record() override { return &rec; }
    const void* record() const override { return &rec; }
    std::unique_ptr<RowStore> make_store() const override {
        return std::make_unique<RowStoreOf<R>>();
    }
};

void detach_cursor(TableBase& t, Cursor* c);

// A view over one table in a key order, reading into the table's buffer.
template <class R>
class View {
public:
    View(Table<R>& t, int key = 0)
        : t_(t), c_(t, std::make_unique<RowStoreOf<R>>(), std::make_unique<RowStoreOf<R>>()) {
        c_.start(key);
    }
    ~View() { detach_cursor(t_, &c_); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // An SQL condition over the table's columns with `?` for each bound value. False (and
    // ERRORCODE 36) when the engine refuses to prepare it; a value the engine refuses
    // (a text for a number on PostgreSQL) fails the first read instead.
    bool set_filter(std::string sql, std::vector<Value> params = {}) {
        c_.set_filter(std::move(sql), std::move(params));
        return check();
    }
    // Limits the rows to those sharing the buffer's values of the key's first n columns.
    void set_range(int columns) { c_.set_range(columns, &t_.rec); }
    bool open() {
        open_ = t_.ensure_open();
        c_.start(c_.key());
        return open_;
    }
    bool next() { return open_ ? c_.step(true) : not_open(); }
    bool previous() { return open_ ? c_.step(false) : not_open(); }
    // True when the view holds a row (reads the first into the buffer).
    bool first() {
        if (!open_) return not_open();
        c_.start(c_.key());
        return c_.step(true);
    }
    bool put() { return open_ ? t_.write_current(&c_) : not_open(); }
    bool erase() { return open_ ? t_.erase_current(&c_) : not_open(); }
    void close() { open_ = false; }

private:
    bool not_open();
    bool check();
    Table<R>& t_;
    Cursor c_;
    bool open_ = false;
};

bool view_not_open();

template <class R>
bool View<R>::not_open() {
    return view_not_open();
}
template <class R>
bool View<R>::check() {
    return c_.check_filter();
}

}  // namespace yeb::db

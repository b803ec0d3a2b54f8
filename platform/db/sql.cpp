/*
 * Runs one statement on the calling thread's connection and turns the outcome into the return
 * style of each call. Nearly all calls pass through run(), which leases the connection, prepares,
 * executes, optionally fetches one value, resets the statement and sets or clears the thread's
 * error. The wrappers differ in how they report a failure, a missing row and a NULL. read_ahead
 * stands apart: it only announces a read and reports nothing.
 */
#include "platform/db/sql.hpp"

#include "platform/db/session.hpp"

namespace yeb::db {

namespace {

// Runs the statement; with `first` it reads the first column of the first row.
bool run(std::string_view sql, std::span<const Param> params, std::optional<Value>* first,
         std::int64_t* changed = nullptr) {
    Lease l;
    if (!l) return false;
    Statement* st = l->prepare(sql);
    if (st == nullptr) return set_driver_error(l->last_error(), false), false;
    if (!st->execute(params)) {
        st->reset();
        return set_driver_error(l->last_error(), false), false;
    }
    if (first) {
        // Three outcomes stay apart: no row leaves `first` empty, a NULL stores monostate, and
        // other values are stored as text, numbers included, for the caller to convert. next_row()
        // also answers false on failure, so last_error() decides whether the rows merely ended.
        if (st->column_count() > 0 && st->next_row()) {
            if (st->is_null(0))
                *first = Value{std::monostate{}};
            else
                *first = Value{std::string(st->get_text(0))};
        } else if (!l->last_error().ok()) {
            st->reset();
            return set_driver_error(l->last_error(), false), false;
        }
    }
    if (changed) *changed = st->changes();
    // The reset lets go of a cursor left on the first row; the statement itself stays with its
    // connection for the next call.
    st->reset();
    clear_error();
    return true;
}

std::int32_t failure() {
    // Falls back to kErrDriver when no code was set, so that a failed call cannot return 0, which
    // means success.
    std::int32_t c = ERRORCODE();
    return c != 0 ? c : kErrDriver;
}

}  // namespace

std::int32_t EXECSQL(std::string_view sql, std::span<const Param> params) {
    return run(sql, params, nullptr) ? 0 : failure();
}
std::int32_t EXECSQL(std::string_view sql, std::initializer_list<Param> params) {
    return EXECSQL(sql, std::span<const Param>(params.begin(), params.size()));
}

std::int32_t EXECSQL_ROWS(std::string_view sql, std::int64_t& rows, std::span<const Param> params) {
    rows = 0;
    return run(sql, params, nullptr, &rows) ? 0 : failure();
}

std::int32_t EXECSQL_LONG(std::string_view sql, std::int32_t& out, std::span<const Param> params) {
    std::optional<Value> v;
    if (!run(sql, params, &v)) return failure();
    // The value is narrowed to 32 bits; a missing row gives 0 and still counts as success.
    out = v ? static_cast<std::int32_t>(value_integer(*v)) : 0;
    return 0;
}
std::int32_t EXECSQL_LONG(std::string_view sql, std::int32_t& out, std::initializer_list<Param> params) {
    return EXECSQL_LONG(sql, out, std::span<const Param>(params.begin(), params.size()));
}

std::int32_t EXECSQL_STRING(std::string_view sql, std::string& out, std::span<const Param> params) {
    std::optional<Value> v;
    if (!run(sql, params, &v)) return failure();
    out = v ? value_text(*v) : std::string();
    return 0;
}
std::int32_t EXECSQL_STRING(std::string_view sql, std::string& out, std::initializer_list<Param> params) {
    return EXECSQL_STRING(sql, out, std::span<const Param>(params.begin(), params.size()));
}

std::int32_t GETSQL_LONG(std::string_view sql, std::int32_t& out, std::span<const Param> params) {
    std::optional<Value> v;
    // A failure and a missing row both return 0 and leave `out` as the caller had it; the error
    // state tells them apart.
    if (!run(sql, params, &v) || !v) return 0;
    out = static_cast<std::int32_t>(value_integer(*v));
    return 1;
}
std::int32_t GETSQL_LONG(std::string_view sql, std::int32_t& out, std::initializer_list<Param> params) {
    return GETSQL_LONG(sql, out, std::span<const Param>(params.begin(), params.size()));
}

void read_ahead(std::string_view sql, std::span<const Param> params) {
    Lease l;
    if (!l || !l->in_transaction()) return;
    if (Statement* st = l->prepare(sql)) st->read_ahead(params);
}

std::optional<Value> query_value(std::string_view sql, std::span<const Param> params) {
    std::optional<Value> v;
    // An empty result may also mean that no row was found; a NULL comes back as a present Value
    // holding monostate.
    if (!run(sql, params, &v)) return std::nullopt;
    return v;
}
std::optional<Value> query_value(std::string_view sql, std::initializer_list<Param> params) {
    return query_value(sql, std::span<const Param>(params.begin(), params.size()));
}

}  // namespace yeb::db

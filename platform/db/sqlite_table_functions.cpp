/*
 * Lets SQLite answer a function call by running a stored query: a scalar function returns the
 * first column of the first row, and a table function becomes an eponymous virtual table.
 * Registration builds a Definition that SQLite owns and passes to the callbacks as their user
 * data. For a table, x_best_index maps the hidden argument columns to positions in argv, then
 * x_filter runs the query with them and copies the rows into the cursor. x_next, x_eof and
 * x_column work on that copy alone.
 */
#include "platform/db/sqlite_table_functions.hpp"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace yeb::db {
namespace {

struct Definition {
    std::string query;
    int columns = 0;
    int arity = 0;
    std::string schema;  // CREATE TABLE x(<columns>, a1 HIDDEN, ...)
};

// SQLite knows only the sqlite3_vtab, and the callbacks cast that pointer back to Table, so base
// has to stay the first member. The same holds for Cursor.
struct Table {
    sqlite3_vtab base{};
    sqlite3* db = nullptr;
    const Definition* def = nullptr;
};

struct Cursor {
    sqlite3_vtab_cursor base{};
    // The values are duplicates owned by the cursor; clear() must free them, as the vectors hold
    // bare pointers.
    std::vector<std::vector<sqlite3_value*>> rows;
    std::size_t at = 0;
    void clear() {
        for (auto& r : rows)
            for (auto* v : r) sqlite3_value_free(v);
        rows.clear();
        at = 0;
    }
    ~Cursor() { clear(); }
};

// Runs the definition's query for the call's arguments; SQLITE_ROW with the first row
// stepped to, SQLITE_DONE without rows, else the error.
int run_query(sqlite3* db, const std::string& query, int argc, sqlite3_value** argv, sqlite3_stmt** st) {
    int rc = sqlite3_prepare_v2(db, query.c_str(), -1, st, nullptr);
    if (rc != SQLITE_OK) return rc;
    const int params = sqlite3_bind_parameter_count(*st);
    // SQLite numbers parameters from 1, so argv[0] goes to parameter 1. Arguments beyond the
    // query's parameters are left out, and a parameter without an argument stays NULL.
    for (int i = 0; i < argc && i < params && rc == SQLITE_OK; ++i) rc = sqlite3_bind_value(*st, i + 1, argv[i]);
    return rc == SQLITE_OK ? sqlite3_step(*st) : rc;
}

void query_scalar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* def = static_cast<const Definition*>(sqlite3_user_data(ctx));
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    const int rc = run_query(db, def->query, argc, argv, &st);
    // The value belongs to the statement, so it is handed over before the finalize. A failed
    // prepare leaves st null, which sqlite3_finalize accepts.
    if (rc == SQLITE_ROW) sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else if (rc == SQLITE_DONE) sqlite3_result_null(ctx);
    else sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_finalize(st);
}

int x_connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* def = static_cast<const Definition*>(aux);
    int rc = sqlite3_declare_vtab(db, def->schema.c_str());
    if (rc != SQLITE_OK) return rc;
    auto* t = new Table;
    t->db = db;
    t->def = def;
    *out = &t->base;
    return SQLITE_OK;
}

int x_disconnect(sqlite3_vtab* v) {
    delete reinterpret_cast<Table*>(v);
    return SQLITE_OK;
}

// Every argument must be given by an equality: the k-th hidden column is the k-th argument.
int x_best_index(sqlite3_vtab* v, sqlite3_index_info* info) {
    const Definition* def = reinterpret_cast<Table*>(v)->def;
    int given = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // Hidden columns follow the result columns. With 2 result columns and arity 2, a
        // constraint on column 3 gives arg 1, argvIndex 2 and bit 2 in given. A result column or
        // the rowid (-1) gives a negative arg and is left for SQLite to check.
        const int arg = c.iColumn - def->columns;
        if (arg < 0 || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        // SQLITE_CONSTRAINT rejects this plan only; the planner may still find another join order
        // in which the argument is known.
        if (!c.usable) return SQLITE_CONSTRAINT;
        info->aConstraintUsage[i].argvIndex = arg + 1;
        // SQLite must not check the equality again: x_column answers NULL for an argument column,
        // so the check would drop the rows.
        info->aConstraintUsage[i].omit = 1;
        given |= 1 << arg;
    }
    // Arity 2 needs given == 3, both bits set. A missing argument would otherwise shift the
    // meaning of argv in x_filter.
    if (given != (1 << def->arity) - 1) return SQLITE_CONSTRAINT;
    info->estimatedCost = 1000;
    return SQLITE_OK;
}

int x_open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new Cursor)->base;
    return SQLITE_OK;
}

int x_close(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<Cursor*>(c);
    return SQLITE_OK;
}

int x_filter(sqlite3_vtab_cursor* vc, int, const char*, int argc, sqlite3_value** argv) {
    auto* cur = reinterpret_cast<Cursor*>(vc);
    auto* t = reinterpret_cast<Table*>(vc->pVtab);
    // SQLite may filter the same cursor again, for example once per outer row of a join, so the
    // earlier rows are freed first.
    cur->clear();
    sqlite3_stmt* st = nullptr;
    int rc = run_query(t->db, t->def->query, argc, argv, &st);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        std::vector<sqlite3_value*> row;
        // A column value is valid only until the next step of the statement, hence the duplicate.
        for (int c = 0; c < t->def->columns; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
        cur->rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        // SQLite frees zErrMsg itself, so the text must come from sqlite3_mprintf, and an earlier
        // one is released first. The message is read before the finalize.
        sqlite3_free(t->base.zErrMsg);
        t->base.zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(t->db));
        sqlite3_finalize(st);
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    }
    sqlite3_finalize(st);
    return SQLITE_OK;
}

int x_next(sqlite3_vtab_cursor* c) {
    ++reinterpret_cast<Cursor*>(c)->at;
    return SQLITE_OK;
}

int x_eof(sqlite3_vtab_cursor* c) {
    auto* cur = reinterpret_cast<Cursor*>(c);
    return cur->at >= cur->rows.size();
}

int x_column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int col) {
    auto* cur = reinterpret_cast<Cursor*>(c);
    const auto& row = cur->rows[cur->at];
    if (col < static_cast<int>(row.size())) sqlite3_result_value(ctx, row[col]);
    else sqlite3_result_null(ctx);  // an argument column
    return SQLITE_OK;
}

// The id is the row's position in this result, counted from 1, so it does not identify a row
// across two calls.
int x_rowid(sqlite3_vtab_cursor* c, sqlite3_int64* id) {
    *id = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(c)->at + 1);
    return SQLITE_OK;
}

// A null xCreate makes the table eponymous only: it is used under the module's name and cannot be
// made by CREATE VIRTUAL TABLE. A null xUpdate makes it read-only.
const sqlite3_module kModule = {
    /* iVersion */ 0,       /* xCreate */ nullptr, x_connect, x_best_index, x_disconnect,
    /* xDestroy */ nullptr, x_open, x_close, x_filter, x_next, x_eof, x_column, x_rowid,
    /* xUpdate */ nullptr,  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr};

}  // namespace

bool register_query_function(sqlite3* db, const ServerFunction& f) {
    // SQLite calls the deleter when the function is replaced or the connection closes, and also
    // when the registration fails, so def is not freed here.
    auto* def = new Definition{f.sqlite_query, 0, f.arity, {}};
    return sqlite3_create_function_v2(db, f.name.c_str(), f.arity, SQLITE_UTF8, def, query_scalar, nullptr,
                                      nullptr, [](void* p) { delete static_cast<Definition*>(p); }) == SQLITE_OK;
}

bool register_table_function(sqlite3* db, const ServerFunction& f) {
    // x_best_index keeps one bit per argument in an int and computes 1 << arity, for which 30 is
    // the highest shift that fits.
    if (f.columns.empty() || f.arity > 30) return false;
    auto def = std::make_unique<Definition>();
    def->query = f.sqlite_query;
    def->columns = static_cast<int>(f.columns.size());
    def->arity = f.arity;
    // For the columns n and s and arity 2 this gives "CREATE TABLE x(n, s, a1 HIDDEN, a2 HIDDEN)".
    // x_best_index relies on the arguments coming last.
    def->schema = "CREATE TABLE x(";
    for (std::size_t i = 0; i < f.columns.size(); ++i) def->schema += (i ? ", " : "") + f.columns[i];
    for (int i = 0; i < f.arity; ++i) def->schema += ", a" + std::to_string(i + 1) + " HIDDEN";
    def->schema += ")";
    // SQLite owns the definition from here, also when it refuses the module.
    return sqlite3_create_module_v2(db, f.name.c_str(), &kModule, def.release(),
                                    [](void* p) { delete static_cast<Definition*>(p); }) == SQLITE_OK;
}

}  // namespace yeb::db

// The SQLite engine: an in-memory main database with the company file attached as YEB.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cstddef>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/connection.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/sqlite_table_functions.hpp"
#include "platform/text/polish.hpp"

namespace yeb::db {

namespace {

// Shared by the connections of all threads, hence atomic; ids start at 1 and are unique only
// within this process.
std::atomic<std::int64_t> g_next_id{1};

// An existing file opened as a company database must already be one: SQLite would take an
// empty or foreign file for a new database and write its header into it. The header is read
// through SQLite's own file layer, never with a descriptor of our own: closing any
// descriptor of a file drops every POSIX lock the process holds on it, so the other
// connections of this process would lose their shared locks, and another process closing
// the last connection it sees would checkpoint and delete the write-ahead log under them,
// losing what they commit after. SQLite keeps such a descriptor open until its locks go.
bool holds_database(const std::string& path) {
    static constexpr char kHeader[] = "SQLite format 3";  // with its zero byte: 16 bytes
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr) return false;
    std::vector<char> full(static_cast<std::size_t>(vfs->mxPathname) + 1);
    if (vfs->xFullPathname(vfs, path.c_str(), vfs->mxPathname, full.data()) != SQLITE_OK) return false;
    // The size of a sqlite3_file depends on the file layer, so the memory is sized at run time and
    // counted in max_align_t units to keep it aligned. Rounding up matters: 120 bytes in units of
    // 32 give (120 + 31) / 32 = 4 units, 128 bytes.
    const std::size_t words = (static_cast<std::size_t>(vfs->szOsFile) + sizeof(std::max_align_t) - 1) /
                              sizeof(std::max_align_t);
    std::vector<std::max_align_t> mem(words == 0 ? 1 : words);
    auto* f = reinterpret_cast<sqlite3_file*>(mem.data());
    // xOpen sets pMethods when there is something to close, even if the open itself failed.
    // Cleared first, it tells whether xClose is due: null means return at once, anything else
    // means close on every path.
    f->pMethods = nullptr;
    int out = 0;
    const int opened = vfs->xOpen(vfs, full.data(), f, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &out);
    if (f->pMethods == nullptr) return false;
    char head[sizeof kHeader] = {};
    // A file shorter than 16 bytes gives a short-read code instead of SQLITE_OK, so an empty file
    // is refused before the comparison.
    const bool ok = opened == SQLITE_OK && f->pMethods->xRead(f, head, sizeof head, 0) == SQLITE_OK &&
                    std::memcmp(head, kHeader, sizeof kHeader) == 0;
    f->pMethods->xClose(f);
    return ok;
}

// SQLite passes lengths in bytes and text that need not end in a zero byte, so the views are built
// from pointer and length.
int collate_ci(void*, int na, const void* a, int nb, const void* b) {
    return text::compare_ci(std::string_view(static_cast<const char*>(a), na),
                            std::string_view(static_cast<const char*>(b), nb));
}

void fn_case(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // The text is asked for before its byte count, because fetching it may convert the value and
    // change its size.
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string_view s(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    // One function serves both registrations: upper is registered with a non-null user pointer,
    // lower with null.
    bool up = sqlite3_user_data(ctx) != nullptr;
    std::string r = up ? text::upper(s) : text::lower(s);
    sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

// A NULL argument is skipped instead of making the whole result NULL: concat('a', NULL, 'b') gives
// 'ab'.
void fn_concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string r;
    for (int i = 0; i < argc; ++i) {
        const unsigned char* t = sqlite3_value_text(argv[i]);
        if (t) r.append(reinterpret_cast<const char*>(t), sqlite3_value_bytes(argv[i]));
    }
    sqlite3_result_text(ctx, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

class SqliteConnection;

// What fn_server needs for one call. SQLite keeps the bare address, so the connection owns these
// records in fns_ and lets them go only after its destructor has closed the database.
struct FnData {
    SqliteConnection* conn;
    std::function<Value(std::span<const Value>)> fn;
};

// A cached prepared statement. execute() already makes the first step, so that a write takes
// effect and an error shows there; a row found by that step is kept as pending until next_row()
// hands it out. The views returned by get_text and get_bytes point into SQLite's memory and end
// with the next step or reset.
class SqliteStatement final : public Statement {
public:
    SqliteStatement(SqliteConnection& c, sqlite3_stmt* s)
        : c_(c), s_(s), read_only_(sqlite3_stmt_readonly(s) != 0), nparams_(sqlite3_bind_parameter_count(s)) {}
    ~SqliteStatement() override { sqlite3_finalize(s_); }
    bool execute(std::span<const Param> params) override;
    bool next_row() override;
    int column_count() const override { return sqlite3_column_count(s_); }
    bool is_null(int c) override { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
    std::int64_t get_int(int c) override { return sqlite3_column_int64(s_, c); }
    double get_double(int c) override { return sqlite3_column_double(s_, c); }
    // Stored as the integer of units: the scale is the dictionary's, not the file's.
    std::int64_t get_scaled(int c, int) override { return sqlite3_column_int64(s_, c); }
    std::string_view get_text(int c) override {
        const unsigned char* t = sqlite3_column_text(s_, c);
        if (!t) return {};
        return {reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s_, c))};
    }
    std::string_view get_bytes(int c) override {
        // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come
        // back as an empty view; is_null() tells them apart.
        const void* b = sqlite3_column_blob(s_, c);
        if (!b) return {};
        return {static_cast<const char*>(b), static_cast<std::size_t>(sqlite3_column_bytes(s_, c))};
    }
    std::int64_t changes() override { return changes_; }
    void reset() override {
        if (stepped_) sqlite3_reset(s_);
        stepped_ = false;
        pending_ = false;
    }

private:
    SqliteConnection& c_;
    sqlite3_stmt* s_;
    bool read_only_ = true;
    int nparams_ = 0;
    bool pending_ = false;  // a row was stepped to and not yet handed out
    bool stepped_ = false;  // stepped since the last reset: a reset has work to do
    bool done_ = true;
    std::int64_t changes_ = 0;
};

// One SQLite handle with its cached statements and transaction state. A transaction is either
// announced (begin_pending_) or open in the engine, and in_transaction() counts both. Statements
// call begin_now() before their first step. generation_ moves on at transaction boundaries, after
// scripts and after writing statements. The handle is opened without a mutex, so one thread at a
// time may use it.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db), id_(g_next_id++) {}
    ~SqliteConnection() override {
        // Statements are finalized before the close; with one still alive, sqlite3_close_v2 would
        // keep the handle and its files open until that statement went. Finalizing a control
        // statement that was never prepared is a no-op.
        stmts_.clear();
        for (sqlite3_stmt* s : control_) sqlite3_finalize(s);
        sqlite3_close_v2(db_);
    }
    Engine engine() const override { return Engine::sqlite; }

    Statement* prepare(std::string_view sql) override {
        // The cache is keyed by the caller's text before rewriting, so a hit skips both the
        // rewriting and the parsing. The returned pointer stays owned by the cache.
        auto it = stmts_.find(sql);
        if (it != stmts_.end()) return it->second.get();
        std::string text = rewrite_functions(sql);
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v3(db_, text.data(), static_cast<int>(text.size()),
                                    SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK || s == nullptr) {
            fail(rc);
            if (s) sqlite3_finalize(s);
            // Blank text gives SQLITE_OK and no statement, so fail() has no engine error to map;
            // its result is replaced here.
            if (rc == SQLITE_OK) error_ = {"HY000", "empty statement"};
            return nullptr;
        }
        auto st = std::make_unique<SqliteStatement>(*this, s);
        Statement* raw = st.get();
        stmts_.emplace(std::string(sql), std::move(st));
        return raw;
    }

    bool exec_script(std::string_view sql) override {
        if (!begin_now()) return false;
        std::string s(sql);
        char* msg = nullptr;
        int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &msg);
        sqlite3_free(msg);
        // Counted even on failure, since statements before the failing one may already have taken
        // effect.
        ++generation_;
        if (rc != SQLITE_OK) return fail(rc), false;
        error_ = {};
        return true;
    }

    // The write lock is taken with the transaction's first statement, as on PostgreSQL:
    // what the caller does between the start and its first statement then keeps no other
    // connection waiting.
    bool begin() override {
        ++generation_;
        if (in_transaction()) {
            error_ = {"25001", "a transaction is already in progress"};
            return false;
        }
        begin_pending_ = true;
        error_ = {};
        return true;
    }
    // Sends a deferred BEGIN IMMEDIATE; false (the transaction is then gone) when it fails.
    bool begin_now() {
        if (!begin_pending_) return true;
        begin_pending_ = false;
        return control(kBegin);
    }
    bool commit() override {
        ++generation_;
        // SQLite can roll back by itself after some errors, such as a full disk. The caller's
        // commit then finds no transaction and must not report success; the deadlock code tells
        // that the work is gone.
        if (!in_transaction()) {
            error_ = {std::string(kDeadlock), "the transaction has already ended"};
            return false;
        }
        // No statement followed begin(), so the engine never saw a BEGIN and there is nothing to
        // send.
        if (std::exchange(begin_pending_, false)) return error_ = {}, true;
        if (control(kCommit)) return true;
        // A failed COMMIT, for instance a busy one, can leave the transaction open; without the
        // ROLLBACK it would keep the write lock and make the next begin() fail.
        if (in_transaction()) {
            // The COMMIT's own error is the one to tell, not the ROLLBACK's success.
            const DriverError keep = error_;
            control(kRollback);
            error_ = keep;
        }
        return false;
    }
    void rollback() override {
        ++generation_;
        // No cached statement may keep a read open across the ROLLBACK; rows not yet fetched from
        // them are given up.
        for (auto& [k, s] : stmts_) s->reset();
        if (std::exchange(begin_pending_, false)) return;
        if (in_transaction()) {
            DriverError keep = error_;
            control(kRollback);
            error_ = keep;
        }
    }
    bool in_transaction() const override { return begin_pending_ || sqlite3_get_autocommit(db_) == 0; }
    bool alive() const override { return true; }
    bool target_moved() override {
        int moved = 0;
        // Asks whether the open file was renamed, replaced or deleted under its path. If SQLite
        // cannot answer, the target counts as moved.
        return sqlite3_file_control(db_, "YEB", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0;
    }
    std::int64_t connection_id() override { return id_; }

    // Maps the engine's failure to the driver codes.
    bool fail(int rc) {
        // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE, 2067,
        // gives 2067 & 0xff = 19, SQLITE_CONSTRAINT. The full code is still needed below to tell
        // triggers and functions from the other constraints.
        int primary = rc & 0xff;
        std::string msg = sqlite3_errmsg(db_);
        // Tested first, because an error raised by a server function reaches here as a plain
        // SQLITE_ERROR and would otherwise end as HY000. It is cleared after use so that a later
        // failure is not reported with the old message.
        if (!raised_.empty()) {
            error_ = {std::string(kRaised), raised_};
            raised_.clear();
        } else if (primary == SQLITE_CONSTRAINT) {
            if (rc == SQLITE_CONSTRAINT_TRIGGER || rc == SQLITE_CONSTRAINT_FUNCTION)
                error_ = {std::string(kRaised), msg};
            else
                error_ = {std::string(kDuplicateKey), msg};
        } else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            error_ = {std::string(kDeadlock), msg};
        } else if (primary == SQLITE_CANTOPEN) {
            error_ = {"08001", msg};
        } else if (primary == SQLITE_ERROR && msg.starts_with("no such table")) {
            // The engine has no code of its own for it; its text is fixed, never translated.
            error_ = {std::string(kTableMissing), msg};
        } else {
            error_ = {"HY000", msg};
        }
        return false;
    }
    bool simple(const char* sql) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
        sqlite3_free(msg);
        if (rc != SQLITE_OK) return fail(rc);
        error_ = {};
        return true;
    }
    // BEGIN IMMEDIATE, COMMIT and ROLLBACK, prepared once: a COMMIT parsed anew each time
    // would be parsed while the write lock is held.
    enum Control { kBegin, kCommit, kRollback };
    bool control(Control which) {
        static constexpr const char* kText[] = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
        sqlite3_stmt*& s = control_[which];
        if (s == nullptr && sqlite3_prepare_v3(db_, kText[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            return fail(sqlite3_errcode(db_));
        const int rc = sqlite3_step(s);
        // The reset makes the statement usable again and must come before the result is judged;
        // after a failed step it returns that step's error code.
        const int reset = sqlite3_reset(s);
        if (rc != SQLITE_DONE) return fail(reset != SQLITE_OK ? reset : rc);
        error_ = {};
        return true;
    }
    // Only the thread holding the connection writes the count (the others only read it),
    // so a plain store does, without the locked add of ++ on every write.
    void wrote() { generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    void ok() { error_.code.clear(), error_.message.clear(); }
    sqlite3* db() { return db_; }
    std::string raised_;
    std::vector<std::unique_ptr<FnData>> fns_;

private:
    // SQLite functions belong to the connection and take no schema name, so the `YEB.` before a
    // registered name is removed. With `foo` registered, `SELECT yeb.Foo(1)` becomes `SELECT
    // Foo(1)`. The erase takes four characters, and the search goes on from the same position.
    std::string rewrite_functions(std::string_view sql) {
        std::string s(sql);
        if (fn_names_.empty()) return s;
        for (const auto& name : fn_names_) {
            std::string pat = "YEB." + name + "(";
            for (std::size_t p = 0; (p = find_ci(s, pat, p)) != std::string::npos;)
                s.erase(p, 4);
        }
        return s;
    }
    static std::size_t find_ci(const std::string& s, const std::string& pat, std::size_t from) {
        // Adding on the left keeps the unsigned sizes from wrapping when the pattern is longer
        // than the text. The character before a match must not belong to a name, so `MYYEB.foo(`
        // is left alone.
        for (std::size_t i = from; i + pat.size() <= s.size(); ++i) {
            if (strncasecmp(s.data() + i, pat.data(), pat.size()) == 0 &&
                (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_')))
                return i;
        }
        return std::string::npos;
    }

public:
    std::vector<std::string> fn_names_;
    int busy_timeout_ms_ = 0;  // read by wait_for_lock

private:
    sqlite3* db_;
    std::int64_t id_;
    bool begin_pending_ = false;
    // Indexed by Control and filled on first use.
    sqlite3_stmt* control_[3] = {nullptr, nullptr, nullptr};
    StatementCache<SqliteStatement> stmts_;
};

bool SqliteStatement::execute(std::span<const Param> params) {
    // SQLite refuses to bind values to a statement that is still stepped, so the previous run ends
    // first.
    reset();
    const int n = nparams_;
    std::string converted;
    for (int i = 0; i < n; ++i) {
        int rc = SQLITE_OK;
        // Bindings survive a reset, so a missing parameter is set to NULL explicitly; otherwise
        // the value of the previous execution would be used again. Surplus parameters are ignored.
        if (static_cast<std::size_t>(i) >= params.size()) {
            rc = sqlite3_bind_null(s_, i + 1);
        } else {
            const Param& p = params[static_cast<std::size_t>(i)];
            switch (p.kind()) {
                case Param::Kind::null: rc = sqlite3_bind_null(s_, i + 1); break;
                case Param::Kind::integer:
                case Param::Kind::scaled: rc = sqlite3_bind_int64(s_, i + 1, p.integer()); break;
                case Param::Kind::real: rc = sqlite3_bind_double(s_, i + 1, p.real()); break;
                case Param::Kind::text: {
                    converted.clear();
                    // With `converted` empty the text is bound in place, so the parameter's text
                    // must stay where it is while rows are read. Converted text is copied by
                    // SQLite, because the buffer is cleared for the next text parameter and dies
                    // with this call.
                    const std::string_view t = bound_text(p.text(), converted);
                    rc = sqlite3_bind_text(s_, i + 1, t.data(), static_cast<int>(t.size()),
                                           converted.empty() ? SQLITE_STATIC : SQLITE_TRANSIENT);
                    break;
                }
                case Param::Kind::bytes:
                    rc = sqlite3_bind_blob(s_, i + 1, p.text().data(), static_cast<int>(p.text().size()),
                                           SQLITE_STATIC);
                    break;
            }
        }
        if (rc != SQLITE_OK) return c_.fail(rc);
    }
    // A deferred transaction starts here, even when its first statement only reads. It comes after
    // the binding, so a binding error does not take the write lock.
    if (!c_.begin_now()) return false;
    stepped_ = true;
    int rc = sqlite3_step(s_);
    // Counted before the result is looked at, so a failed write moves the count as well.
    if (!read_only_) c_.wrote();
    if (rc == SQLITE_ROW) {
        pending_ = true;
        done_ = false;
    } else if (rc == SQLITE_DONE) {
        done_ = true;
    } else {
        stepped_ = false;
        // sqlite3_reset returns the code of the failed step. With the reset done here, stepped_ is
        // already false and reset() has nothing left to do.
        c_.fail(sqlite3_reset(s_));
        return false;
    }
    // SQLite keeps the count of the last write until the next one, so a read answers 0 instead of
    // that old number.
    changes_ = read_only_ ? 0 : sqlite3_changes64(c_.db());
    // The error is cleared on success, so that a later false from next_row() with no error set
    // means the end of the rows.
    c_.ok();
    return true;
}

// For two rows, execute() steps to the first, the first call hands it out, the second steps to the
// next row and the third meets the end. done_ then keeps further calls from stepping, which would
// start the statement over.
bool SqliteStatement::next_row() {
    if (pending_) {
        pending_ = false;
        return true;
    }
    if (done_) return false;
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) stepped_ = false, c_.fail(sqlite3_reset(s_));
    return false;
}

Value from_sqlite(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_value_int64(v));
        case SQLITE_FLOAT: return sqlite3_value_double(v);
        case SQLITE_NULL: return std::monostate{};
        case SQLITE_BLOB:
            return std::string(static_cast<const char*>(sqlite3_value_blob(v)),
                               static_cast<std::size_t>(sqlite3_value_bytes(v)));
        default:
            return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                               static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }
}

void fn_server(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* d = static_cast<FnData*>(sqlite3_user_data(ctx));
    std::vector<Value> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(from_sqlite(argv[i]));
    // Exceptions become SQL errors here, since they must not pass through SQLite's C code. A
    // ServerError also leaves its text in raised_, from which fail() makes the kRaised code; other
    // exceptions get no such mark.
    try {
        Value r = d->fn(args);
        if (auto* i = std::get_if<std::int64_t>(&r)) return sqlite3_result_int64(ctx, *i);
        if (auto* f = std::get_if<double>(&r)) return sqlite3_result_double(ctx, *f);
        if (auto* s = std::get_if<std::string>(&r))
            return sqlite3_result_text(ctx, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        sqlite3_result_null(ctx);
    } catch (const ServerError& e) {
        d->conn->raised_ = e.what();
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void fn_connection_id(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* c = static_cast<SqliteConnection*>(sqlite3_user_data(ctx));
    sqlite3_result_int64(ctx, c->connection_id());
}

}  // namespace

// Waits for another connection's lock as sqlite3_busy_timeout does, but in steps that start
// at 50 microseconds and grow to one millisecond: the built-in handler sleeps a whole
// millisecond and more from the first retry, so under contention the database stands idle
// between short transactions while every waiter sleeps.
int wait_for_lock(void* timeout_ms, int count) {
    using clock = std::chrono::steady_clock;
    // The start of the current wait, kept per thread because the handler is told only how often it
    // was called. A count of 0 marks a new wait and restarts the clock.
    thread_local clock::time_point since;
    const auto now = clock::now();
    if (count == 0) since = now;
    // Returning 0 gives up: the statement fails with SQLITE_BUSY, which fail() maps to kDeadlock.
    // A timeout of 0 gives up on the first call.
    if (now - since >= std::chrono::milliseconds(*static_cast<const int*>(timeout_ms))) return 0;
    // The steps are 50, 100, 200, 400 and 800 microseconds, then 1000, since 50 << 5 = 1600 is
    // cut. Capping the shift at 5 keeps it from overflowing on long waits.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(1000, 50 << std::min(count, 5))));
    return 1;
}

// Opens the in-memory main database, registers the collation and functions, then attaches the
// company file. `error` must not be null, as each failure writes to it. Once the connection object
// exists it owns the handle, so a later failure closes everything by returning.
std::unique_ptr<Connection> open_sqlite(const Source& src, const OpenOptions& opt,
                                        DriverError* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!opt.create && !fs::exists(src.target, ec)) {
        *error = {"08001", "database file not found: " + src.target};
        return nullptr;
    }
    if (!opt.create && !holds_database(src.target)) {
        *error = {"08001", "not a company database: " + src.target};
        return nullptr;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                  SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = {"08001", db ? sqlite3_errmsg(db) : "out of memory"};
        // A failed open can still give a handle, which has to be closed; its message is copied
        // before that. Closing a null handle is harmless.
        sqlite3_close_v2(db);
        return nullptr;
    }
    auto c = std::make_unique<SqliteConnection>(db);
    // Without extended codes fail() would see only SQLITE_CONSTRAINT and could not recognise an
    // error raised by a trigger.
    sqlite3_extended_result_codes(db, 1);
    c->busy_timeout_ms_ = opt.busy_timeout_ms;
    // The handler gets the address of a member, which stays valid because the connection object
    // lives on the heap and closes the database before its members go.
    sqlite3_busy_handler(db, wait_for_lock, &c->busy_timeout_ms_);
    sqlite3_create_collation(db, "YEB_CI", SQLITE_UTF8, nullptr, collate_ci);
    // Only the address counts, as the non-null mark fn_case looks for; it is static so that it
    // outlives the connections.
    static int up = 1;
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "upper", 1, flags, &up, fn_case, nullptr, nullptr);
    sqlite3_create_function(db, "lower", 1, flags, nullptr, fn_case, nullptr, nullptr);
    sqlite3_create_function(db, "concat", -1, flags, nullptr, fn_concat, nullptr, nullptr);
    sqlite3_create_function(db, "yeb_connection_id", 0, SQLITE_UTF8, c.get(), fn_connection_id,
                            nullptr, nullptr);
    // An entry with columns becomes a table function, one without a callback but with a query text
    // a query function, and the rest call back through fn_server. A name enters fn_names_ only on
    // registration, and this must happen before statements are prepared, since the cache keeps
    // their rewritten form.
    for (auto& f : server_functions()) {
        if (!f.columns.empty()) {
            if (register_table_function(db, f)) c->fn_names_.push_back(f.name);
            continue;
        }
        if (!f.sqlite) {
            if (!f.sqlite_query.empty() && register_query_function(db, f)) c->fn_names_.push_back(f.name);
            continue;
        }
        auto d = std::make_unique<FnData>(FnData{c.get(), f.sqlite});
        sqlite3_create_function(db, f.name.c_str(), f.arity, SQLITE_UTF8, d.get(), fn_server,
                                nullptr, nullptr);
        // Moving the pointer leaves the record where it is, so the address given to SQLite holds
        // even when the vector grows.
        c->fns_.push_back(std::move(d));
        c->fn_names_.push_back(f.name);
    }
    Param path(src.target);
    // The path is bound as a parameter, so quotes in it need no escaping. Reading sqlite_master
    // makes SQLite go through the file, so one it cannot use is refused here and not at the
    // caller's first statement.
    if (!c->exec("ATTACH DATABASE ? AS YEB", {path}) ||
        !c->exec_script("SELECT count(*) FROM YEB.sqlite_master")) {
        *error = c->last_error();
        // The engine's code for a file that is no database would map to HY000; both texts are
        // given the code of a failed connection, like the checks above.
        if (error->message.find("not a database") != std::string::npos ||
            error->message.find("unable to open") != std::string::npos)
            error->code = "08001";
        return nullptr;
    }
    // With the write-ahead log, readers go on while another connection writes. NORMAL syncs the
    // log at checkpoints rather than at each commit: a power loss may cost the latest commits but
    // leaves the database consistent.
    c->exec_script("PRAGMA YEB.journal_mode = WAL; PRAGMA YEB.synchronous = NORMAL");
    return c;
}

}  // namespace yeb::db

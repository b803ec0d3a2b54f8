// One physical connection to a company database, SQLite or PostgreSQL, behind one
// interface. SQL is written with `?` placeholders in the subset both engines share; the
// Dialect (dialect.hpp) spells the rest. Tables live in the schema YEB on both engines.
//
// A failed statement inside a transaction leaves the transaction alive; a deadlock, a
// busy database or a lost connection ends it (in_transaction() then answers false).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/db/error.hpp"
#include "platform/db/value.hpp"

namespace yeb::db {

enum class Engine : std::uint8_t { sqlite, postgres };

// "sqlite:PATH" or "postgresql://..." / "postgres://...".
struct Source {
    Engine engine = Engine::sqlite;
    std::string target;  // the file path, or the whole URI
};
bool parse_source(std::string_view text, Source& out, std::string* error = nullptr);
// The file that holds the whole database of a source (SQLite), empty for a server's.
std::string source_file(const Source& src);
// True when an open failed because the server has no database of that name.
bool missing_database(const Source& src, const DriverError& e);

struct OpenOptions {
    std::string application_name = "yeb";
    int busy_timeout_ms = 10000;
    bool create = false;  // SQLite: make the file when missing (yebdb create)
    // What a session was set up with after its open; the layer applies both again when it
    // reconnects the session by itself (after a disconnect), so that the new connection
    // works as the first one did. The first open leaves them to the caller, which tells
    // its own failures.
    bool read_uncommitted = false;
    std::string role;  // a quoted identifier; empty: none
};

class Dialect;

// A prepared statement, owned and cached by its connection.
class Statement {
public:
    virtual ~Statement() = default;
    // Runs with the parameters; false on failure (the connection's last_error()).
    virtual bool execute(std::span<const Param> params) = 0;
    // Moves to the next row of the answer; false at the end.
    virtual bool next_row() = 0;
    virtual int column_count() const = 0;
    virtual bool is_null(int col) = 0;
    virtual std::int64_t get_int(int col) = 0;
    virtual double get_double(int col) = 0;
    virtual std::string_view get_text(int col) = 0;  // valid until the next row
    virtual std::string_view get_bytes(int col) = 0;
    // A DECIMAL column's value as units of 10^-scale, rounded half away from zero to the
    // scale; 0 for NULL or a value that is no number or does not fit.
    virtual std::int64_t get_scaled(int col, int scale) = 0;
    virtual std::int64_t changes() = 0;  // rows written by the last execute
    virtual void reset() = 0;            // drops the answer
    // Inside a transaction: this read, with these values, travels with the connection's next
    // statement, in its round trip; executing it again with the same values, with nothing
    // written on the connection meanwhile, answers what was read then. Only for reads whose
    // values cannot make them fail. Engines that gain nothing by it ignore it.
    virtual void read_ahead(std::span<const Param>) {}

    // A statement the table layer built from the dictionary alone, whose values cannot make
    // it fail (a read, or an insert that skips a duplicate instead of failing on it): inside
    // a transaction it needs no savepoint of its own; a failure, which only the engine can
    // cause, then ends the transaction as a deadlock does.
    void mark_plain() { plain_ = true; }
    bool plain() const { return plain_; }

protected:
    bool plain_ = false;
};

class Connection {
public:
    virtual ~Connection() = default;

    static std::unique_ptr<Connection> open(const Source& src, const OpenOptions& opt,
                                            DriverError* error);

    virtual Engine engine() const = 0;
    const Dialect& dialect() const;
    // The statement for this text, prepared once per connection. Null on failure.
    virtual Statement* prepare(std::string_view sql) = 0;
    // Runs one statement without reading its answer; false on failure.
    bool exec(std::string_view sql, std::span<const Param> params = {});
    bool exec(std::string_view sql, std::initializer_list<Param> params) {
        return exec(sql, std::span<const Param>(params.begin(), params.size()));
    }
    // Runs several statements of fixed text (DDL), no parameters, no transaction care.
    virtual bool exec_script(std::string_view sql) = 0;

    // Write transactions. BEGIN goes with the transaction's first statement (SQLite: BEGIN
    // IMMEDIATE, so the write lock is taken there and held to the end).
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;
    virtual bool in_transaction() const = 0;
    // A lock on `key` held until the transaction ends, against other connections taking the
    // same key. What the connection runs after this call runs under the lock. SQLite: the
    // write transaction already holds the whole database.
    virtual bool lock_until_end(std::int64_t) { return true; }
    // The transaction's COMMIT is sent with the next statement that writes, right after it
    // in the same round trip, and only runs if that statement succeeds. take_commit_outcome()
    // then answers 1 (committed), -1 (the commit failed: last_error()) or 0 (not sent: the
    // transaction is as before) and forgets it. Engines that gain nothing answer 0.
    virtual void commit_with_next_write() {}
    virtual int take_commit_outcome() { return 0; }

    // False once the connection is known to be unusable.
    virtual bool alive() const = 0;
    virtual std::int64_t connection_id() = 0;  // the server process id / our own number
    // True when what the connection was opened on is no longer there under its name
    // (SQLite: the file renamed, removed or replaced since the open).
    virtual bool target_moved() { return false; }

    const DriverError& last_error() const { return error_; }
    // Bumped by every statement that may have written and by every transaction end:
    // a cursor that sees it move reads again from where it stood.
    // Read without the connection's lock by the threads that share it.
    std::uint64_t write_generation() const { return generation_.load(std::memory_order_acquire); }

protected:
    DriverError error_;
    std::atomic<std::uint64_t> generation_{0};
};

bool is_read_only_sql(std::string_view sql);

// An engine's prepared statements by their text, found without copying the text asked for.
struct StatementTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class S>
using StatementCache = std::unordered_map<std::string, std::unique_ptr<S>, StatementTextHash, std::equal_to<>>;

namespace detail {
// An engine calls this when it finds its connection gone (moves connection_state()).
void connection_lost();
}  // namespace detail

}  // namespace yeb::db

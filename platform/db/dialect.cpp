/*
 * Composes the SQL that SQLite and PostgreSQL spell differently, each choice made on the engine
 * given to the constructor. Nothing is executed here. Table names, columns and expressions go into
 * the text exactly as passed, so callers hand over finished SQL fragments, with placeholders where
 * values belong. Connections get their Dialect from dialect_for, which shares one constant object
 * per engine.
 */
#include "platform/db/dialect.hpp"

namespace yeb::db {

namespace {
// 1990-01-01 00:00:00 as seconds of the Unix epoch.
constexpr const char* kEpoch1990 = "631152000";
}

// Both forms count the local wall-clock time as if it were UTC, then move the origin to 1990:
// local midnight on 1990-01-02 gives 86400. PostgreSQL's LOCALTIMESTAMP stands still within a
// transaction and follows the session's time zone.
std::string Dialect::server_timestamp() const {
    if (engine_ == Engine::sqlite)
        return std::string("(CAST(strftime('%s','now','localtime') AS INTEGER) - ") + kEpoch1990 + ")";
    return std::string("(CAST(EXTRACT(EPOCH FROM LOCALTIMESTAMP(0)) AS bigint) - ") + kEpoch1990 + ")";
}

std::string Dialect::server_utc_seconds() const {
    if (engine_ == Engine::sqlite) return "CAST(strftime('%s','now') AS INTEGER)";
    return "CAST(EXTRACT(EPOCH FROM CURRENT_TIMESTAMP) AS integer)";
}

// SQLite has no FOR UPDATE clause and would refuse the statement.
std::string Dialect::row_lock_suffix() const {
    return engine_ == Engine::postgres ? " FOR UPDATE" : "";
}

// This mode conflicts with itself and with the locks that writes take, while plain reads go on.
std::string Dialect::lock_table(std::string_view table) const {
    if (engine_ == Engine::sqlite) return {};
    return "LOCK TABLE " + std::string(table) + " IN SHARE ROW EXCLUSIVE MODE";
}

std::string Dialect::returning(std::string_view column) const {
    return " RETURNING " + std::string(column);
}

std::string Dialect::insert_with_identity(std::string_view table, std::string_view columns,
                                          std::string_view values, std::string_view identity) const {
    const std::string t(table), id(identity);
    // On an empty table MAX is NULL, which IFNULL turns into 0, so the first number is 1; after 41
    // comes 42. PostgreSQL's insert leaves the identity column out so that the server assigns it.
    if (engine_ == Engine::sqlite)
        return "INSERT INTO " + t + " (" + std::string(columns) + "," + id + ") VALUES (" + std::string(values) +
               ",(SELECT IFNULL(MAX(" + id + "),0)+1 FROM " + t + "))" + returning(id);
    return "INSERT INTO " + t + " (" + std::string(columns) + ") VALUES (" + std::string(values) + ")" +
           returning(id);
}

// The SELECT has no FROM, so it yields one row, or none when the condition is false. In that case
// nothing is inserted and RETURNING gives no row, which is how a caller can tell.
std::string Dialect::insert_selecting(std::string_view table, std::string_view columns, std::string_view values,
                                      std::string_view identity, std::string_view condition,
                                      std::string_view returned) const {
    const std::string t(table), id(identity);
    std::string cols(columns), vals(values);
    if (engine_ == Engine::sqlite && !id.empty()) {
        cols += "," + id;
        vals += ",(SELECT IFNULL(MAX(" + id + "),0)+1 FROM " + t + ")";
    }
    return "INSERT INTO " + t + " (" + cols + ") SELECT " + vals + " WHERE " + std::string(condition) +
           returning(returned);
}

// Without a conflict target, ON CONFLICT covers all unique keys of the table. SQLite gets no text,
// so callers ask skips_duplicates() first.
std::string Dialect::insert_skipping_duplicates(std::string_view table, std::string_view columns,
                                                std::string_view values) const {
    if (engine_ == Engine::sqlite) return {};
    return "INSERT INTO " + std::string(table) + " (" + std::string(columns) + ") VALUES (" + std::string(values) +
           ") ON CONFLICT DO NOTHING";
}

// SQLite's hex already gives capitals, PostgreSQL's encode gives small letters: the bytes 0a ff
// become 0x0AFF on both.
std::string Dialect::hex(std::string_view expr) const {
    if (engine_ == Engine::sqlite) return "('0x' || hex(" + std::string(expr) + "))";
    return "('0x' || upper(encode(" + std::string(expr) + ", 'hex')))";
}

std::string Dialect::like_ci(std::string_view expr, std::string_view pattern) const {
    if (engine_ == Engine::sqlite)
        return "(upper(" + std::string(expr) + ") LIKE upper(" + std::string(pattern) + "))";
    // LIKE refuses nondeterministic collations: compare the upper-cased texts bytewise.
    return "(upper(" + std::string(expr) + ") COLLATE \"C\" LIKE upper(" + std::string(pattern) +
           ") COLLATE \"C\")";
}

std::string Dialect::set_role(std::string_view quoted_role) const {
    if (engine_ == Engine::sqlite) return {};
    return "SET ROLE " + std::string(quoted_role);
}

// yeb_connection_id is not built into SQLite; the connection has to register it before this query
// can run.
std::string Dialect::connection_id_query() const {
    return engine_ == Engine::sqlite ? "SELECT yeb_connection_id()" : "SELECT pg_backend_pid()";
}

std::string Dialect::real_to_decimal(std::string_view table, std::string_view column, int precision,
                                     int scale) const {
    const std::string t(table), c(column), p = std::to_string(precision), s = std::to_string(scale);
    if (engine_ == Engine::postgres)
        return "ALTER TABLE " + t + " ALTER COLUMN " + c + " TYPE numeric(" + p + "," + s + ") USING round(" + c +
               "::numeric, " + s + ")";
    // The factor is 1 followed by `scale` zeros: for scale 2 it is 100, and 12.5 is stored as 1250
    // units.
    std::string factor = "1";
    factor.append(static_cast<std::size_t>(scale), '0');
    const std::string units = c + "__units";
    // The savepoint works inside or outside a transaction and groups the steps. The values must be
    // copied before the old column is dropped, and the rename has to wait until its name is free.
    // The rebuilt column ends up last in the table.
    return "SAVEPOINT yeb_decimal; ALTER TABLE " + t + " ADD COLUMN " + units +
           " INTEGER NOT NULL DEFAULT 0; UPDATE " + t + " SET " + units + " = CAST(round(" + c + " * " + factor +
           ") AS INTEGER); ALTER TABLE " + t + " DROP COLUMN " + c + "; ALTER TABLE " + t + " RENAME COLUMN " + units +
           " TO " + c + "; RELEASE yeb_decimal";
}

std::string Dialect::read_uncommitted() const {
    if (engine_ == Engine::sqlite) return "PRAGMA read_uncommitted = 1";
    return "SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ UNCOMMITTED";
}

// The width is left out for SQLite, which does not enforce text lengths. YEB_CI is a collation
// that the connection must register itself.
std::string Dialect::text_type(unsigned width) const {
    if (engine_ == Engine::sqlite) return "TEXT COLLATE YEB_CI";
    return "varchar(" + std::to_string(width) + ") COLLATE yeb.yeb_ci";
}

std::string_view Dialect::database_type_word() const {
    return engine_ == Engine::sqlite ? "SQLITE" : "POSTGRESQL";
}

// Both objects are built once, on the first call, and last until the program ends, so the
// reference may be kept.
const Dialect& dialect_for(Engine e) {
    static const Dialect sqlite(Engine::sqlite), postgres(Engine::postgres);
    return e == Engine::sqlite ? sqlite : postgres;
}

}  // namespace yeb::db

// What the two engines spell differently. Everything returns SQL text to put into a
// statement; values still go in as bound parameters.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/connection.hpp"

namespace yeb::db {

class Dialect {
public:
    explicit Dialect(Engine e) : engine_(e) {}
    Engine engine() const { return engine_; }

    // The server's clock as a time stamp: LONG seconds since 1990-01-01 local time.
    std::string server_timestamp() const;
    // The server's clock as whole seconds since 1970-01-01 UTC (to be moved into this
    // workstation's local time).
    std::string server_utc_seconds() const;
    // Appended to a SELECT that must lock the rows it reads until the outermost
    // transaction ends ("" where the write transaction already holds the database).
    std::string row_lock_suffix() const;
    // A statement that locks a whole table against writers until the transaction ends
    // (the range lock over MAX(...) + 1); "" where the write transaction already does.
    std::string lock_table(std::string_view table) const;
    // INSERT ... RETURNING: the clause that gives back an assigned column.
    std::string returning(std::string_view column) const;
    // An INSERT of `columns` (comma-separated, `values` their placeholders) that assigns
    // the identity column the next number and returns it. SQLite has no identity: the
    // insert takes MAX + 1 under the database's write lock, so no number is taken twice.
    std::string insert_with_identity(std::string_view table, std::string_view columns,
                                     std::string_view values, std::string_view identity) const;
    // INSERT ... SELECT `values` WHERE `condition` RETURNING `returned`, the identity (empty:
    // none) assigned as insert_with_identity does.
    std::string insert_selecting(std::string_view table, std::string_view columns, std::string_view values,
                                 std::string_view identity, std::string_view condition,
                                 std::string_view returned) const;
    // An insert that writes nothing, instead of failing, when a row with one of its unique
    // keys exists; only where a failed statement costs more than its failure (PostgreSQL:
    // a savepoint per statement). On SQLite the plain insert and its duplicate error serve.
    bool skips_duplicates() const { return engine_ == Engine::postgres; }
    std::string insert_skipping_duplicates(std::string_view table, std::string_view columns,
                                           std::string_view values) const;
    // Binary expression as "0x" + upper-case hexadecimal digits.
    std::string hex(std::string_view expr) const;
    // `expr` LIKE `pattern`, without regard to case.
    std::string like_ci(std::string_view expr, std::string_view pattern) const;
    // Switches to an application role (PostgreSQL: SET ROLE); "" where there is none.
    std::string set_role(std::string_view quoted_role) const;
    // The query whose single value is the connection's id.
    std::string connection_id_query() const;
    // Read-uncommitted isolation for the session ("" where it does not apply).
    std::string read_uncommitted() const;
    // True where a connection holds nothing of who opened it nor of its name (SQLite: a
    // file, no login, no server session): one open connection serves every open of the
    // same source, whatever login or application name the next open gives.
    bool connection_serves_any_login() const { return engine_ == Engine::sqlite; }
    // The script that turns a floating-point column of a table into DECIMAL(precision,
    // scale), each value rounded to the scale: SQLite keeps the units in a new integer
    // column put in its place, PostgreSQL changes the column's type.
    std::string real_to_decimal(std::string_view table, std::string_view column, int precision, int scale) const;
    // The text type of a column of `width` characters, with the Polish collation.
    std::string text_type(unsigned width) const;
    // The word the database's system row 4 holds for a database on this engine.
    std::string_view database_type_word() const;

private:
    Engine engine_;
};

const Dialect& dialect_for(Engine e);

}  // namespace yeb::db

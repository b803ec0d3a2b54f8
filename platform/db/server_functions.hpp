// Server functions: defined once, as PL/pgSQL for PostgreSQL and as a C++ function that
// is registered on every SQLite connection. Called from SQL as YEB.<name>(...) on both.
// A C++ function raises a server error (driver code "50000", its message kept) by
// throwing ServerError; PL/pgSQL does it with RAISE EXCEPTION.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/value.hpp"

namespace yeb::db {

struct ServerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ServerFunction {
    std::string name;  // as called after "YEB."
    int arity = 0;
    // CREATE OR REPLACE FUNCTION yeb.<name>(...) ... (the whole statement)
    std::string plpgsql;
    std::function<Value(std::span<const Value> args)> sqlite;
    // Without a C++ function, SQLite runs `sqlite_query` (?1 .. ?<arity> the arguments):
    // a scalar function answers its first column of its first row (none: NULL).
    // A table function (called in FROM: YEB.<name>(...)) names the columns it returns and,
    // for SQLite, gives the SELECT that computes its rows over the company's tables, with
    // ?1 .. ?<arity> standing for its arguments. On PostgreSQL `plpgsql` defines it
    // RETURNS TABLE.
    std::vector<std::string> columns;
    std::string sqlite_query;
};

// Adds (or replaces) a function; connections opened afterwards have it.
void define_server_function(ServerFunction f);
std::vector<ServerFunction> server_functions();

class Connection;
// Creates or replaces every PL/pgSQL function in the database (PostgreSQL only).
bool install_server_functions(Connection& c);

}  // namespace yeb::db

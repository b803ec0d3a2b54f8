// SQLite: server functions given as a query over the company's tables. A table function is
// an eponymous virtual table, so that "FROM YEB.<name>(a, b, ...)" reads the rows its
// SELECT computes for those arguments; a scalar one answers its query's first value.
#pragma once

#include "platform/db/server_functions.hpp"

struct sqlite3;

namespace yeb::db {

// Registers `f` (which has columns) on the connection; false when SQLite refuses it.
bool register_table_function(sqlite3* db, const ServerFunction& f);
// Registers `f`, a scalar function given by its query, on the connection.
bool register_query_function(sqlite3* db, const ServerFunction& f);

}  // namespace yeb::db

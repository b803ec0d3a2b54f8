// SQLite: a table function of the server functions as an eponymous virtual table, so that
// "FROM YEB.<name>(a, b, ...)" reads the rows its SELECT computes for those arguments.
#pragma once

#include "platform/db/server_functions.hpp"

struct sqlite3;

namespace yeb::db {

// Registers `f` (which has columns) on the connection; false when SQLite refuses it.
bool register_table_function(sqlite3* db, const ServerFunction& f);

}  // namespace yeb::db

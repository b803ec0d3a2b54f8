// The database schema from the data dictionary's definitions: DDL for both engines, and
// what yebdb needs to create, upgrade and check a company database.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/db/connection.hpp"
#include "platform/db/table.hpp"

namespace yeb::db {

// The statements that create the schema, its collation and the table (with its keys).
std::vector<std::string> schema_ddl(Engine e);
std::vector<std::string> table_ddl(const TableDef& t, Engine e);

// Creates what is missing (schema, tables, columns, keys) and leaves every row in place.
// `log` gets one line per change. False on the first failing statement (error filled in).
bool upgrade_schema(Connection& c, std::span<const TableDef* const> tables,
                    std::vector<std::string>* log, DriverError* error);
// The differences between the database and the definitions, one line each (none = empty).
std::vector<std::string> check_schema(Connection& c, std::span<const TableDef* const> tables);

}  // namespace yeb::db

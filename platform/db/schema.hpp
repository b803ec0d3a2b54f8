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

// Whether the schema YEB is there (SQLite: always; its tables live in the file itself).
bool company_schema_exists(Connection& c);
// Drops the schema YEB and everything in it: the undo of a failed create on PostgreSQL. On
// SQLite there is nothing to drop (the caller removes the file); true.
bool drop_company_schema(Connection& c);

}  // namespace yeb::db

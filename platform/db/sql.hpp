// The SQL call family, on the calling thread's connection. Statements take their values as
// bound parameters (`?`); the plain forms exist for fixed statement texts.
//   EXECSQL        -> 0 success, else the runtime error code (ERRORCODE/FILEERRORCODE set)
//   EXECSQL_ROWS   -> 0 success; the number of rows the statement wrote into `rows`
//   EXECSQL_LONG   -> 0 success; the first column of the first row into `out` (none: 0)
//   EXECSQL_STRING -> 0 success; likewise as text (none: "")
//   GETSQL_LONG    -> non-zero success; the single value into `out` (NULL: 0)
//   query_value    -> the first column of the first row; nullopt on failure or no row
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/db/value.hpp"

namespace yeb::db {

std::int32_t EXECSQL(std::string_view sql, std::span<const Param> params = {});
std::int32_t EXECSQL(std::string_view sql, std::initializer_list<Param> params);
std::int32_t EXECSQL_ROWS(std::string_view sql, std::int64_t& rows, std::span<const Param> params = {});
std::int32_t EXECSQL_LONG(std::string_view sql, std::int32_t& out,
                          std::span<const Param> params = {});
std::int32_t EXECSQL_LONG(std::string_view sql, std::int32_t& out,
                          std::initializer_list<Param> params);
std::int32_t EXECSQL_STRING(std::string_view sql, std::string& out,
                            std::span<const Param> params = {});
std::int32_t EXECSQL_STRING(std::string_view sql, std::string& out,
                            std::initializer_list<Param> params);
std::int32_t GETSQL_LONG(std::string_view sql, std::int32_t& out,
                         std::span<const Param> params = {});
std::int32_t GETSQL_LONG(std::string_view sql, std::int32_t& out,
                         std::initializer_list<Param> params);
// A read the caller is about to make, sent ahead with the thread's next statement (see
// Statement::read_ahead); the read itself is then made as usual. Nothing outside a
// transaction.
void read_ahead(std::string_view sql, std::span<const Param> params);
std::optional<Value> query_value(std::string_view sql, std::span<const Param> params = {});
std::optional<Value> query_value(std::string_view sql, std::initializer_list<Param> params);

}  // namespace yeb::db

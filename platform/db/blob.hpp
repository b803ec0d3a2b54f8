// Binary columns kept out of the record (stream_col): read and written in pieces, so a
// large file never sits whole in memory. The row is named by its primary-key values.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string_view>

#include "platform/db/table.hpp"

namespace yeb::db {

// Replaces the column's value with `size` bytes read from `in`. False on a failure
// (ERRORCODE 35 when no such row, 90 for the driver, 33 when `in` ran short).
bool write_blob(const TableDef& t, std::string_view column, const Position& row,
                std::istream& in, std::uint64_t size);
// Appends the column's value to `out`; `size` (when given) receives its length.
bool read_blob(const TableDef& t, std::string_view column, const Position& row,
               std::ostream& out, std::uint64_t* size = nullptr);

}  // namespace yeb::db

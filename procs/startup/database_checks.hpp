// Checks of the database just connected and two driver services, on the calling thread's
// connection: kind and version (system rows 4 and 3), the collation (Polish text must
// compare without regard to case), the company number (row 2), a one-value query and a
// raw command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/db/connection.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/exports/types.hpp"

namespace yeb::startup {

// The word system row 4 holds for a database on this engine.
std::string_view database_type_word(db::Engine e);

BYTE SPRAWDZBAZE();
LONG SPRAWDZKOLEJNOSCSORTOWANIA(LONG unused);
BYTE POBIERZ_FIRMAID();
BYTE GETSQL_STRING(std::string sql, Untyped& result, std::optional<LONG> flag);
std::string SENDTODRV(std::string command);

// The program's version as two texts (major "2020", minor "2.0"); tests may set another.
struct ProgramVersion {
    std::string major, minor;
};
ProgramVersion POBIERZWERSJEPROGRAMU();
void set_program_version(std::optional<ProgramVersion> v);
// The stored company number (its decimal text) into `firma`; 1 when it is one.
BYTE ROZKODUJNUMERBAZY(std::string_view stored, LONG& firma);

}  // namespace yeb::startup

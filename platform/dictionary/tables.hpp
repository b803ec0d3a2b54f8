// The data dictionary: each table of the company database once, as a record struct (the
// buffer the procedures fill and read) and its definition (columns with the table's
// prefix, types, keys), in the file of its business area. DDL, reads and writes all come
// from these definitions. Text widths are the characters a column keeps (a CSTRING(n)
// keeps n - 1).
//
// A definition registers itself with the dictionary where it is written:
//
//   // operators.hpp
//   struct OpeZakazyRec { std::int16_t Opz_OpeTyp = 0; ...; static const db::TableDef& def(); };
//   // operators.cpp
//   YEB_TABLE(OpeZakazyRec) {
//       using R = OpeZakazyRec;
//       static const TableDef d("OpeZakazy", "OPZ", {C(R, Opz_OpeTyp), ...}, {Key{"Primary", {...}, true}});
//       return d;
//   }
//
// A table a test defines for itself (with a plain def()) stays out of the dictionary.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/db/connection.hpp"
#include "platform/db/table.hpp"

namespace yeb::dict {

// Adds a definition to the dictionary (YEB_TABLE does, while the library loads). A second
// table of the same name throws std::logic_error naming it.
void register_table(const db::TableDef& def);

// Every table of the dictionary by name, for schema creation, upgrade and check. A library
// loaded later adds its tables: take the list anew rather than keep it.
std::span<const db::TableDef* const> all_tables();

// The rows of SYSTEMYEB a fresh database has: 2 the company number (stored form), 3 the
// version, 4 the type.
inline constexpr std::int32_t kSystemCompany = 2;
inline constexpr std::int32_t kSystemVersion = 3;
inline constexpr std::int32_t kSystemType = 4;
// Row 4 names the engine the database lives on (db::Dialect::database_type_word); the
// start-up check accepts only ours.
inline constexpr const char* kDatabaseVersion = "2020.2";

template <class R>
struct TableRegistrar {
    TableRegistrar() { register_table(R::def()); }
};

}  // namespace yeb::dict

// Defines R::def() and registers the table when the library loads; the body follows.
#define YEB_TABLE(R)                                                \
    namespace {                                                     \
    const ::yeb::dict::TableRegistrar<R> yeb_table_registrar_##R{}; \
    }                                                               \
    const ::yeb::db::TableDef& R::def()

// Registering a procedure of libyeb_fis in the library's export table: one line beside
// the procedure's implementation, after its namespace, e.g.
//
//   YEB_FIS_EXPORT("DF_FISKALNY@FPSC", yeb::fis::DF_FISKALNY)
//   YEB_FIS_EXPORT_PLAIN("ex_df_pokaz_pozycje", "RSCDD", yeb::fis::ex_df_pokaz_pozycje)
//
// and the name added to fiscal/exports.txt, the list of what callers bind to (a test
// compares it with the loaded library's table). The checks made at compile time and at
// load are those of platform/exports/registry.hpp.
#pragma once

#include "platform/exports/registry.hpp"

namespace yeb::fis {
inline constexpr const char* kExportLibrary = "YEB_FIS";
}

#define YEB_FIS_EXPORT(NAME, FN) YEB_EXPORT(::yeb::fis::kExportLibrary, NAME, FN)
#define YEB_FIS_EXPORT_PLAIN(NAME, CODES, FN) \
    YEB_EXPORT_PLAIN(::yeb::fis::kExportLibrary, NAME, CODES, FN)

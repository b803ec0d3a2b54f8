// Registering a procedure of libyeb_proc in the library's export table: one line beside
// the procedure's implementation, after its namespace, e.g.
//
//   YEB_PROC_EXPORT("SPRAWDZBAZE@F", yeb::startup::SPRAWDZBAZE)
//   YEB_PROC_EXPORT_PLAIN("YEB_PROC:DllRegisterServer", "", yeb::startup::DllRegisterServer)
//
// and the decorated name added to procs/exports.txt, the list of what callers bind to
// (a test compares it with the loaded library's table). The checks made at compile time
// and at load are those of platform/exports/registry.hpp.
#pragma once

#include "platform/exports/registry.hpp"

namespace yeb::proc {
inline constexpr const char* kExportLibrary = "YEB_PROC";
}

#define YEB_PROC_EXPORT(NAME, FN) YEB_EXPORT(::yeb::proc::kExportLibrary, NAME, FN)
#define YEB_PROC_EXPORT_MIXED_CASE(NAME, FN) YEB_EXPORT_MIXED_CASE(::yeb::proc::kExportLibrary, NAME, FN)
#define YEB_PROC_EXPORT_PLAIN(NAME, CODES, FN) \
    YEB_EXPORT_PLAIN(::yeb::proc::kExportLibrary, NAME, CODES, FN)

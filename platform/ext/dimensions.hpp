// The allowed-dimensions loader lives in a library of its own, loaded by absolute path
// from the install folder (lib/libyeb_cks.so) and called by its procedure's name.
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::ext {

inline constexpr const char* kDimensionsProcedure = "WCZYTAJDOZWOLONE@F";
inline constexpr const char* kDimensionsLibrary = "yeb_cks.dll";

// Calls the procedure; 0 on success, else an error number (that of the failed load when
// the library or the procedure is missing).
LONG call_dimensions_loader();
// The library's path; empty = the install folder's (tests point it elsewhere).
void set_dimensions_library_path(std::string path);
std::string dimensions_library_path();

}  // namespace yeb::ext

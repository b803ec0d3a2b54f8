// The user's named list filters, kept in the registry per procedure and list
// (HKEY_CURRENT_USER Software\YEB\YEBQZ\Wspólne\Filtry\<procedure>\<list>, one value a
// filter), copied to the section "Filtry" of an INI file and back:
//   Procedura_<a>                   the a-th procedure's name
//   Lista_<n>, n = a*10000 + b*100  its b-th list's name
//   Filtr_Nazwa_<n+i>, Filtr_Wartosc_<n+i>   the i-th filter of that list
// Both directions hold names of up to 255 characters, texts of up to 2048 and at most 99
// lists a procedure and 99 filters a list; anything past that is refused with message
// 30414 before a thing is written, never cut. The export replaces the whole section, so
// filters removed since an earlier export are not carried over again; the import adds and
// replaces values and removes none, and refuses a procedure or list name holding "\".
#pragma once

#include <string>

namespace yeb::config {

inline constexpr const char* kFiltersKey = "Software\\YEB\\YEBQZ\\Wspólne\\Filtry";
inline constexpr std::size_t kFilterNameLimit = 255, kFilterTextLimit = 2048, kFiltersPerLevel = 99;

// true when done (an empty tree or file included); false when refused or failed, after a
// message.
bool EksportujUstawieniaFiltrow(const std::string& file);
bool ImportujUstawieniaFiltrow(const std::string& file);

}  // namespace yeb::config

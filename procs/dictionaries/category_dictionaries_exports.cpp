// Exports of the category dictionaries.
#include "platform/exports/registry.hpp"
#include "procs/dictionaries/category_dictionaries.hpp"

YEB_EXPORT("YEB_PROC", "SLWDODAJ@F", yeb::dictionaries::SLWDODAJ)
YEB_EXPORT("YEB_PROC", "SLWDOMYSLNY@FSBL", yeb::dictionaries::SLWDOMYSLNY)
YEB_EXPORT("YEB_PROC", "DODAJSTANOWISKO@F", yeb::dictionaries::DODAJSTANOWISKO)

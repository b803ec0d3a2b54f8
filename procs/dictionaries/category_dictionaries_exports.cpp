// Exports of the category dictionaries.
#include "procs/exports.hpp"
#include "procs/dictionaries/category_dictionaries.hpp"

// After @F come the parameters: none for two procedures, SB and L for SLWDOMYSLNY.
YEB_PROC_EXPORT("SLWDODAJ@F", yeb::dictionaries::SLWDODAJ)
YEB_PROC_EXPORT("SLWDOMYSLNY@FSBL", yeb::dictionaries::SLWDOMYSLNY)
YEB_PROC_EXPORT("DODAJSTANOWISKO@F", yeb::dictionaries::DODAJSTANOWISKO)

// Exports of the small lookups and checks.
#include "procs/exports.hpp"
#include "procs/dictionaries/lookups.hpp"

// Registers the lookups under their exported names. After the @, F alone means no argument, L a
// LONG, SB a string by value and RSC a CString reference.
YEB_PROC_EXPORT("PODAJSTANAZWA@FSB", yeb::dictionaries::PODAJSTANAZWA)
YEB_PROC_EXPORT("POBIERZPOCZATEKOO@FL", yeb::dictionaries::POBIERZPOCZATEKOO)
YEB_PROC_EXPORT("POBIERZKONIECOO@FL", yeb::dictionaries::POBIERZKONIECOO)
YEB_PROC_EXPORT("CZYFIRMATALVO@F", yeb::dictionaries::CZYFIRMATALVO)
YEB_PROC_EXPORT("CZYKSIEGASRTWYKORZYSTANA@FRSC", yeb::dictionaries::CZYKSIEGASRTWYKORZYSTANA)
YEB_PROC_EXPORT("DODAJKNTATRYBUTY@F", yeb::dictionaries::DODAJKNTATRYBUTY)

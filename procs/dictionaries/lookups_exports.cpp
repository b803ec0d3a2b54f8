// Exports of the small lookups and checks.
#include "platform/exports/registry.hpp"
#include "procs/dictionaries/lookups.hpp"

YEB_EXPORT("YEB_PROC", "PODAJSTANAZWA@FSB", yeb::dictionaries::PODAJSTANAZWA)
YEB_EXPORT("YEB_PROC", "POBIERZPOCZATEKOO@FL", yeb::dictionaries::POBIERZPOCZATEKOO)
YEB_EXPORT("YEB_PROC", "POBIERZKONIECOO@FL", yeb::dictionaries::POBIERZKONIECOO)
YEB_EXPORT("YEB_PROC", "CZYFIRMATALVO@F", yeb::dictionaries::CZYFIRMATALVO)
YEB_EXPORT("YEB_PROC", "CZYKSIEGASRTWYKORZYSTANA@FRSC", yeb::dictionaries::CZYKSIEGASRTWYKORZYSTANA)
YEB_EXPORT("YEB_PROC", "DODAJKNTATRYBUTY@F", yeb::dictionaries::DODAJKNTATRYBUTY)

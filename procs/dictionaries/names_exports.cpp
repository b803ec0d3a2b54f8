// Exports of the typed-name dictionaries.
#include "platform/exports/registry.hpp"
#include "procs/dictionaries/names.hpp"

// Registers the eleven adders under the library name YEB_PROC. None takes an argument or returns a
// value, hence the bare @F: input comes from the thread's Nazwy buffer or a symbol queue's buffer,
// which the caller fills first, and results are left in buffers, queues and GLOBALRESPONSE.
YEB_EXPORT("YEB_PROC", "DODAJNAZWY@F", yeb::dictionaries::DODAJNAZWY)
YEB_EXPORT("YEB_PROC", "QJMDODAJ@F", yeb::dictionaries::QJMDODAJ)
YEB_EXPORT("YEB_PROC", "DODAJKARTE@F", yeb::dictionaries::DODAJKARTE)
YEB_EXPORT("YEB_PROC", "DODAJKLASECECHY@F", yeb::dictionaries::DODAJKLASECECHY)
YEB_EXPORT("YEB_PROC", "DODAJEAN@F", yeb::dictionaries::DODAJEAN)
YEB_EXPORT("YEB_PROC", "DODAJSPOSOBDOSTAWY@F", yeb::dictionaries::DODAJSPOSOBDOSTAWY)
YEB_EXPORT("YEB_PROC", "DODAJCECHETRANSAKCJI@F", yeb::dictionaries::DODAJCECHETRANSAKCJI)
YEB_EXPORT("YEB_PROC", "DODAJ_DZIENNIK@F", yeb::dictionaries::DODAJ_DZIENNIK)
YEB_EXPORT("YEB_PROC", "DODAJ_BUFOR@F", yeb::dictionaries::DODAJ_BUFOR)
YEB_EXPORT("YEB_PROC", "DODAJ_KSIEGA_INWENTARZ@F", yeb::dictionaries::DODAJ_KSIEGA_INWENTARZ)
YEB_EXPORT("YEB_PROC", "DODAJ_CIAG_KASY@F", yeb::dictionaries::DODAJ_CIAG_KASY)

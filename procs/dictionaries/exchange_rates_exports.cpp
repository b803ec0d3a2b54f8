// Exports of the exchange rates.
#include "procs/exports.hpp"
#include "procs/dictionaries/exchange_rates.hpp"

// The codes follow the C++ parameters in order, such as RS for SHORT& and PL for LONG*, so both
// change together.
YEB_PROC_EXPORT_PLAIN("EX_AktualnyKursWaluty", "RSCLRSRDRDUCPLUC", yeb::dictionaries::EX_AktualnyKursWaluty)
YEB_PROC_EXPORT("AKTUALIZUJKURSWALUTY@FSBLSSBSB", yeb::dictionaries::AKTUALIZUJKURSWALUTY)
YEB_PROC_EXPORT("AKTUALNYKURSWALUTYZAM@FRSCRLRLRLRLUC", yeb::dictionaries::AKTUALNYKURSWALUTYZAM)

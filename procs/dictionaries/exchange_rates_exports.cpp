// Exports of the exchange rates.
#include "platform/exports/registry.hpp"
#include "procs/dictionaries/exchange_rates.hpp"

YEB_EXPORT_PLAIN("YEB_PROC", "EX_AktualnyKursWaluty", "RSCLRSRDRDUCPLUC", yeb::dictionaries::EX_AktualnyKursWaluty)
YEB_EXPORT("YEB_PROC", "AKTUALIZUJKURSWALUTY@FSBLSSBSB", yeb::dictionaries::AKTUALIZUJKURSWALUTY)
YEB_EXPORT("YEB_PROC", "AKTUALNYKURSWALUTYZAM@FRSCRLRLRLRLUC", yeb::dictionaries::AKTUALNYKURSWALUTYZAM)

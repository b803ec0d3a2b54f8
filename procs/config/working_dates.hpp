// The date context of the configuration group: the working date range by mode, the range
// of the accounting functions, the current accounting period and two accounting switches,
// and writing the current period entry back to `Okresy`.
// Expects the calling thread's period entry (Okresy_Queue()) filled by its owner before
// USTAWOO or Zapisz_zamkniecie_okresu; today comes from the application's clock.
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::config {

// The current entry of the thread's period queue.
struct Okresy_QueueRec {
    LONG POCZATEKOOQ = 0;   // first day
    LONG KONIECOOQ = 0;     // last day
    LONG ZAMKNIETYOOQ = 0;  // closed marker
    std::string OPISOOQ;    // the period's name; 40 characters are taken
    LONG OKRESIDQ = 0;
};
Okresy_QueueRec& Okresy_Queue();

inline constexpr std::size_t kPeriodNameWidth = 40;

void USTAWDATY();
void USTAWDATYFUNKCJI(LONG od, LONG do_);
void USTAWOO();
void USTAWFILTRDEKRETYKKSFUNKCJI(LONG filtr);
void USTAWARCHIWALNOSCKKSFUNKCJI(BYTE archiwalnosc);
// 0 every row of the entry's period written; 1 a write failed or nothing could be written.
LONG Zapisz_zamkniecie_okresu();

}  // namespace yeb::config

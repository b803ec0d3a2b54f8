// Exchange rates of the table WalElem: the rate in force at a moment (EX_AktualnyKursWaluty),
// storing a rate (AKTUALIZUJKURSWALUTY) and the rate of the order in the thread's order
// buffers (AKTUALNYKURSWALUTYZAM). A rate is WaE_KursM units of the currency worth
// WaE_KursL of the home currency; a missing rate is 1 unit = 1.
// Expects: the home currency in Grupa_konfiguracji, the thread's default rate type in
// Grupa_KonfiguracjiThread, the rate types in QueueKursy.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

// QueueKursy: the rate types of the session (type number, name), in queue order.
struct RateType {
    SHORT Lp = 0;
    std::string Nazwa;
};
std::vector<RateType> QueueKursy();
void set_QueueKursy(std::vector<RateType> types);

// The runtime's system property 31243, set by the host; with the system log on, 1 keeps
// the lookup from opening the rate list.
extern std::atomic<LONG> g_system_property_31243;

// States of the lookup.
inline constexpr LONG kRateSameDay = 0;
inline constexpr LONG kRateNoCurrency = 1;
inline constexpr LONG kRateNone = 2;
inline constexpr LONG kRateEarlierDay = 3;

// Units travel with 0 places, the rate with 2.
LONG EX_AktualnyKursWaluty(CString& symbol, LONG moment, SHORT& rate_type, REAL& units, REAL& rate,
                           BYTE interactive, LONG* found_moment, BYTE exact_time);

// 1 stored (or already stored alike), 0 on any failure.
LONG AKTUALIZUJKURSWALUTY(std::string symbol, LONG moment, SHORT rate_type, std::string rate,
                          std::string units);

// 1 when a rate was given (rate as hundredths), 0 for an unknown rate mode or a failure.
LONG AKTUALNYKURSWALUTYZAM(CString& symbol, LONG& rate100, LONG& units, LONG& rate_type, LONG& date,
                           BYTE interactive);

}  // namespace yeb::dictionaries

// Currencies and their exchange rates.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"
#include "platform/num/decimal.hpp"

namespace yeb::dict {

// WalNag: the currencies. Key 0 primary (WaN_Symbol).
struct WalNagRec {
    std::string WaN_Symbol;
    static const db::TableDef& def();
};

// WalElem: one rate of a currency and rate type from a moment on. Key 0 Primary
// (WaE_Symbol, WaE_Lp, WaE_KursTS), unique. WaE_KursL has 2 places, WaE_KursM none.
struct WalElemRec {
    std::string WaE_Symbol;
    std::int32_t WaE_KursTS = 0;
    std::int16_t WaE_Lp = 0;
    std::int32_t WaE_KursM = 0;
    num::Decimal WaE_KursL;  // DECIMAL(7,2)
    std::string WaE_Opis;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

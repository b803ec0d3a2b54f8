// Tables of the dictionaries module: exchange rates and currencies, and the order tables
// whose rate fields the order rate reads.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// WalElem: one rate of a currency and rate type from a moment on. Key 0 Primary
// (WaE_Symbol, WaE_Lp, WaE_KursTS), unique. WaE_KursL has 2 places, WaE_KursM none.
struct WalElemRec {
    std::string WaE_Symbol;
    std::int32_t WaE_KursTS = 0;
    std::int16_t WaE_Lp = 0;
    std::int32_t WaE_KursM = 0;
    double WaE_KursL = 0;
    std::string WaE_Opis;
    static const db::TableDef& def();
};

// WalNag: the currencies. Key 0 primary (WaN_Symbol).
struct WalNagRec {
    std::string WaN_Symbol;
    static const db::TableDef& def();
};

// ZamNag: order headers, the fields of their rate. ZaN_KursData is a day number.
struct ZamNagRec {
    std::int32_t ZaN_GIDNumer = 0;
    std::uint8_t ZaN_KursTryb = 0;
    std::int16_t ZaN_KursNr = 0;
    std::int32_t ZaN_KursData = 0;
    static const db::TableDef& def();
};

// ZamElem: order lines. Key 0 primary (ZaE_GIDNumer, ZaE_GIDLp).
struct ZamElemRec {
    std::int32_t ZaE_GIDNumer = 0;
    std::int16_t ZaE_GIDLp = 0;
    std::string ZaE_Waluta;
    double ZaE_StawkaPod = 0;
    std::uint8_t ZaE_FlagaVat = 0;
    static const db::TableDef& def();
};

// ZamVat: the order's VAT summary with its own rate per VAT rate and currency. Key 0
// primary (ZaV_GIDNumer, ZaV_StawkaPod, ZaV_FlagaVat, ZaV_Waluta).
struct ZamVatRec {
    std::int32_t ZaV_GIDNumer = 0;
    double ZaV_StawkaPod = 0;
    std::uint8_t ZaV_FlagaVat = 0;
    std::string ZaV_Waluta;
    std::int32_t ZaV_KursM = 0;
    double ZaV_KursL = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

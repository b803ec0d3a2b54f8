// Goods and warehouses: item cards, the warehouses and the goods attributes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// TwrKarty: item cards. Key 0 primary (Twr_GIDNumer).
struct TwrKartyRec {
    std::int32_t Twr_GIDNumer = 0;
    std::int32_t Twr_Oddzialowy = 0;
    std::int16_t Twr_Typ = 0;  // the goods type (4: a kind of service)
    static const db::TableDef& def();
};

// Magazyny: warehouses. Key 0 primary (the TGID).
struct MagazynyRec {
    std::int16_t MAG_GIDTyp = 0;
    std::int32_t MAG_GIDFirma = 0;
    std::int32_t MAG_GIDNumer = 0;
    std::int16_t MAG_GIDLp = 0;
    std::uint8_t MAG_Wewnetrzny = 0;
    std::uint8_t MAG_Offline = 0;
    std::string MAG_Kod;    // 10
    std::string MAG_Nazwa;  // 30
    std::uint8_t MAG_Zablokowany = 0;
    static const db::TableDef& def();
};

// TwrZasoby: deliveries of an item into a warehouse on a day (the stock is their sum up to
// a day). Key 0 primary (TwZ_Id).
struct TwrZasobyRec {
    std::int32_t TwZ_Id = 0;
    std::int32_t TwZ_TwrNumer = 0;
    std::int32_t TwZ_MagNumer = 0;
    std::int32_t TwZ_Data = 0;
    num::Decimal TwZ_Ilosc;  // DECIMAL(15,4)
    static const db::TableDef& def();
};

// TwrAtrybuty: goods attributes (line 0, TwX_Atrybut 0) and their values (line = the value's
// number, TwX_Atrybut = the attribute). Keys: 0 primary (the TGID), 1 names (kind, company,
// name, line, attribute; unique), 2 attribute (kind, company, attribute, name).
struct TwrAtrybutyRec {
    std::int16_t TwX_GIDTyp = 0;
    std::int32_t TwX_GIDFirma = 0;
    std::int32_t TwX_GIDNumer = 0;
    std::int16_t TwX_GIDLp = 0;
    std::string TwX_Nazwa;  // 20
    std::uint8_t TwX_Flaga = 0;
    std::int32_t TwX_Atrybut = 0;
    static const db::TableDef& def();
};

// TwrCenyNag: price lists (kind 1088). Key 0 primary (TCN_Id).
struct TwrCenyNagRec {
    std::int32_t TCN_Id = 0;
    std::string TCN_Kod;
    std::int32_t TCN_Aktywny = 0;
    static const db::TableDef& def();
};

// TwrCeny: prices of goods (kind 64). Key 0 primary (TWC_Id).
struct TwrCenyRec {
    std::int32_t TWC_Id = 0;
    std::int32_t TWC_Aktywny = 0;
    static const db::TableDef& def();
};
}  // namespace yeb::dict

// Goods and warehouses: item cards and the warehouses.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// TwrKarty: item cards. Key 0 primary (Twr_GIDNumer).
struct TwrKartyRec {
    std::int32_t Twr_GIDNumer = 0;
    std::int32_t Twr_Oddzialowy = 0;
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
    static const db::TableDef& def();
};

}  // namespace yeb::dict

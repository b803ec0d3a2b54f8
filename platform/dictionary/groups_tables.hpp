// Temporary groups: named sets of rows that other modules fill, marked with a layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// GrupyTemp: a group's own row (kind 240) and the rows of its layer. RPG_Grupa is the TGID
// of the group a row belongs to. Key 0 primary (the row's TGID).
struct GrupyTempRec {
    std::int16_t RPG_GIDTyp = 0;
    std::int32_t RPG_GIDFirma = 0;
    std::int32_t RPG_GIDNumer = 0;
    std::int16_t RPG_GIDLp = 0;
    std::string RPG_Nazwa;  // 40
    std::int16_t RPG_GrupaTyp = 0;
    std::int32_t RPG_GrupaFirma = 0;
    std::int32_t RPG_GrupaNumer = 0;
    std::int16_t RPG_GrupaLp = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

// Tables of the attachment and history procedures beyond the shared dictionary tables:
// the history of runs and operations.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// HistoriaUruchomien: one row per recorded run or operation. Key 0 primary (HtU_Id).
struct HistoriaUruchomienRec {
    std::int32_t HtU_Id = 0;
    std::uint8_t HtU_Element = 0;
    std::int32_t HtU_ZrodloId = 0;
    std::int32_t HtU_WydrukId = 0;
    std::int32_t HtU_FormatId = 0;
    std::string HtU_Wydruk;
    std::string HtU_Nazwa;
    std::string HtU_Obiekt;
    std::int32_t HtU_TS = 0;
    std::int32_t HtU_CzasOperacji = 0;
    std::int32_t HtU_Akcja = 0;
    std::string HtU_Procedura;
    std::string HtU_Filtr;
    std::int32_t HtU_OpeNumer = 0;
    std::int16_t HtU_GidTyp = 0;
    std::int32_t HtU_GidFirma = 0;
    std::int32_t HtU_GidNumer = 0;
    std::int16_t HtU_GidLp = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

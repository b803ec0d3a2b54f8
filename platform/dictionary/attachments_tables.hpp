// Attachments: binary data with its versions, and the objects it is attached to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// DaneBinarne: binary data; DAB_Dane (the content) is streamed, not in the record.
// One row per attachment and version: DAB_CzasArchiwizacji 2000000000 is the current one.
struct DaneBinarneRec {
    std::int32_t DAB_ID = 0;
    std::string DAB_Nazwa;
    std::string DAB_Rozszerzenie;
    std::int32_t DAB_TypId = 0;
    std::int32_t DAB_CzasArchiwizacji = 0;
    std::int32_t DAB_Rozmiar = 0;
    std::string DAB_Kod;
    std::uint8_t DAB_Usuwac = 0;
    std::int32_t DAB_CzasModyfikacji = 0;
    std::int32_t DAB_OpeNumer = 0;
    std::uint8_t DAB_Archiwalny = 0;
    std::int32_t DAB_Tlumaczenie = 0;
    std::int16_t DAB_Jezyk = 0;
    std::int32_t DAB_Aktywny = 0;
    std::string DAB_OpisArchiwizacji;
    std::uint8_t DAB_PPPrawa = 0;
    std::uint8_t DAB_PKPrawa = 0;
    std::uint8_t DAB_Vendrix = 0;
    std::uint8_t DAB_Varnol = 0;
    std::uint8_t DAB_Ferlin = 0;
    std::uint8_t DAB_Datrel = 0;
    std::uint8_t DAB_Quenta = 0;
    std::int32_t DAB_DBGId = 0;
    std::uint8_t DAB_Systemowa = 0;
    std::int32_t DAB_ProcID = 0;
    std::int16_t DAB_ZewnetrznySys = 0;
    std::int32_t DAB_ZewnetrznyId = 0;
    std::int32_t DAB_CzasDodania = 0;
    std::int32_t DAB_OpeNumerD = 0;
    std::uint8_t DAB_VendrixTypDanych = 0;
    static const db::TableDef& def();
};

struct DaneObiektyRec {
    std::int32_t DAO_DABId = 0;
    std::int16_t DAO_ObiTyp = 0;
    std::int32_t DAO_ObiNumer = 0;
    std::int16_t DAO_ObiLp = 0;
    std::uint8_t DAO_Przelacznik1 = 0;
    std::uint8_t DAO_Przelacznik2 = 0;
    std::uint8_t DAO_Przelacznik3 = 0;
    std::uint8_t DAO_Przelacznik4 = 0;
    std::int16_t DAO_ObiSubLp = 0;  // 0 = the object's standard attachment
    std::int32_t DAO_Pozycja = 0;
    std::uint8_t DAO_Systemowa = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

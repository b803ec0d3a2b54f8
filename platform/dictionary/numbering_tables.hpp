// Document numbering: the free-number pools and the document series.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// Wolne: one interval of free numbers of one pool. Key 0 WOL_PRIMARY: the scope, then
// WOL_DataOd, WOL_NumerOd (unique), so the rows of a scope read in order of window start.
struct WolneRec {
    std::int32_t WOL_GIDFirma = 0;
    std::int16_t WOL_Typ = 0;
    std::int16_t WOL_Rok = 0;
    std::int32_t WOL_MagNumer = 0;
    std::int16_t WOL_Miesiac = 0;
    std::string WOL_Seria;
    std::int32_t WOL_DataOd = 0;
    std::int32_t WOL_DataDo = 0;
    std::int32_t WOL_NumerOd = 0;
    std::int32_t WOL_NumerDo = 0;
    static const db::TableDef& def();
};

// Serie: the document series. Key 0 primary (Ser_GIDNumer), 1 the name.
struct SerieRec {
    std::int32_t Ser_GIDNumer = 0;
    std::string Ser_Nazwa;
    std::uint8_t Ser_Offline = 0;  // a series of branch (offline) work
    std::string Ser_Zwrot;             // 5, the series used for returns
    std::string Ser_RejestrZakupu;     // 5
    std::string Ser_RejestrSprzedazy;  // 5
    std::uint8_t Ser_Korekta = 0;      // 0 any document, 1 ordinary documents only, 2 corrections only
    static const db::TableDef& def();
};

}  // namespace yeb::dict

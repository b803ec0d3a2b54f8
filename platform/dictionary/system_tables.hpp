// The system area: the system table, the running sessions, the recorded messages and the
// history of runs and operations.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// SYSTEMYEB: the system table; its rows are numbered by tables.hpp (kSystemCompany, ...).
struct SystemYebRec {
    std::int32_t SYS_Numer = 0;
    std::string SYS_Wartosc;
    static const db::TableDef& def();
};

// Sesje: one row per running module. Keys: 0 primary (SES_SesjaID), 1 the scan key.
struct SesjeRec {
    std::int32_t SES_SesjaID = 0;
    std::int32_t SES_Aktywna = 0;
    std::string SES_OpeIdent;
    std::string SES_Modul;
    std::string SES_Komputer;
    std::int32_t SES_Okno = 0;
    std::string SES_Wersja;
    std::int32_t SES_Start = 0;
    std::int32_t SES_Stop = 0;
    std::int16_t SES_SpidPliku = 0;
    std::int16_t SES_SpidADO = 0;
    std::string SES_Jezyk;
    std::int32_t SES_CentrumId = 0;
    static const db::TableDef& def();
};

// Komunikaty: recorded messages; Kom_Obraz (the screenshot) is streamed, not in the record.
struct KomunikatyRec {
    std::int64_t Kom_Id = 0;
    std::int16_t Kom_Rodzaj = 0;
    std::int32_t Kom_Numer = 0;
    std::string Kom_Tresc;
    std::string Kom_TrescDodatkowa;
    std::string Kom_Sciezka;
    std::int32_t Kom_Rozmiar = 0;
    static const db::TableDef& def();
};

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

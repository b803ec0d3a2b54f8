// Configuration: the company and workstation variables, the accounting periods and the
// operators' list settings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// Kon_Numer and Kon_Lp together identify a row, so one number can have several lines: (5, 1) and
// (5, 2) coexist, a second (5, 1) does not.
struct KonfigRec {
    std::int16_t Kon_Numer = 0;
    std::int16_t Kon_Lp = 0;
    std::uint8_t Kon_System = 0;
    std::uint8_t Kon_Status = 0;
    std::string Kon_Wartosc;
    std::string Kon_Opis;
    static const db::TableDef& def();
};

// The three Sta parts name the workstation; StK_Lp and StK_Numer tell its rows apart.
struct StaKonfigRec {
    std::int16_t StK_StaTyp = 0;
    std::int32_t StK_StaFirma = 0;
    std::int32_t StK_StaNumer = 0;
    std::int16_t StK_Lp = 0;
    std::int16_t StK_Numer = 0;
    std::string StK_Wartosc;
    std::uint8_t StK_System = 0;
    static const db::TableDef& def();
};

// OKR_Poczatek alone is the key, so two periods cannot share a start; OKR_Koniec takes no part in
// it.
struct OkresyRec {
    std::int32_t OKR_Poczatek = 0;
    std::int32_t OKR_Koniec = 0;
    std::string OKR_Opis;
    std::int32_t OKR_Zamkniety = 0;
    static const db::TableDef& def();
};

// The operator is part of the key, so each operator can have a separate row for the same control.
struct UstawieniaListRec {
    std::int32_t ULT_Procedura = 0;
    std::int32_t ULT_IDKontrolki = 0;
    std::int32_t ULT_IDOperatora = 0;
    std::uint8_t ULT_Aktywna = 0;
    std::uint8_t ULT_WysWierszy = 0;
    std::string ULT_Czcionka;
    std::uint8_t ULT_RozmiarCzcionki = 0;
    std::int32_t ULT_Kolor1 = 0;
    std::int32_t ULT_Kolor2 = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

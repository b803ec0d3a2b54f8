// Service: service orders with their activities and components, and inspection plans.
// Keys: 0 primary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// SrwZlcNag: service orders (kind 4700); SZN_MagNumer the warehouse number (0 none). Key 0
// primary (SZN_Id).
struct SrwZlcNagRec {
    std::int32_t SZN_Id = 0;
    std::int16_t SZN_Rok = 0;
    std::uint8_t SZN_Miesiac = 0;
    std::string SZN_Seria;
    std::int32_t SZN_Numer = 0;
    std::int16_t SZN_Typ = 0;
    std::int32_t SZN_MagNumer = 0;
    std::int32_t SZN_Aktywny = 0;
    static const db::TableDef& def();
};

// SrwZlcCzynnosci: activities of service orders (kind 4702). Key 0 primary (SZC_Id).
struct SrwZlcCzynnosciRec {
    std::int32_t SZC_Id = 0;
    std::int32_t SZC_SZNId = 0;
    static const db::TableDef& def();
};

// SrwZlcSkladniki: components of service orders (kind 4703). Key 0 primary (SZS_Id).
struct SrwZlcSkladnikiRec {
    std::int32_t SZS_Id = 0;
    std::int32_t SZS_SZNId = 0;
    static const db::TableDef& def();
};

// SrwPlanPrzegladu: inspection plans (kind 4710). Key 0 primary (SPP_Id).
struct SrwPlanPrzegladuRec {
    std::int32_t SPP_Id = 0;
    std::int16_t SPP_Rok = 0;
    std::uint8_t SPP_Miesiac = 0;
    std::string SPP_Seria;
    std::int32_t SPP_Numer = 0;
    std::int16_t SPP_Typ = 0;
    std::int32_t SPP_Aktywny = 0;
    static const db::TableDef& def();
};
}  // namespace yeb::dict

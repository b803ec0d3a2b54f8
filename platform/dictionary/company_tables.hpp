// The company: its structure (centres and what hangs on them) and its workstations.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// FrmStruktura: the company structure. Keys: 0 primary (FrS_Id), 1 the object at the node.
struct FrmStrukturaRec {
    std::int32_t FrS_Id = 0;
    std::int16_t FrS_GIDTyp = 0;
    std::int32_t FrS_GIDFirma = 0;
    std::int32_t FrS_GIDNumer = 0;
    std::int16_t FrS_GIDLp = 0;
    std::int16_t FrS_GrOTyp = 0;
    std::int32_t FrS_GrOFirma = 0;
    std::int32_t FrS_GrONumer = 0;
    std::int16_t FrS_GrOLp = 0;
    std::int16_t FrS_Typ = 0;
    std::int32_t FrS_Powiazanie = 0;
    std::uint8_t FrS_TypOddzialu = 0;
    std::int32_t FrS_Warstwa = 0;
    std::uint8_t FrS_MagazynyZRodzica = 0;
    std::string FrS_Kod;
    std::string FrS_Nazwa;
    std::int32_t FrS_PieczatkaId = 0;     // the centre's stamp
    std::int32_t FrS_LokalizacjaId = 0;   // the centre's location
    static const db::TableDef& def();
};

// StaKarty: workstation cards. Keys: 0 primary (Sta_GIDNumer, assigned on insert), 1 Sta_Nazwa.
struct StaKartyRec {
    std::int16_t Sta_GIDTyp = 0;
    std::int32_t Sta_GIDFirma = 0;
    std::int32_t Sta_GIDNumer = 0;
    std::int16_t Sta_GIDLp = 0;
    std::string Sta_Nazwa;
    std::int32_t Sta_TS = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

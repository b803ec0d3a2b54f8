// Tables of the small lookups: fixed-asset cards and card templates (their book) and the
// contractor attribute classes and values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// SrtKarty: fixed-asset cards. Key 1 KeyNrInw (Srt_NrInw).
struct SrtKartyRec {
    std::int32_t Srt_Id = 0;
    std::string Srt_NrInw;
    std::string Srt_Ksiega;
    static const db::TableDef& def();
};

// SrtWzorce: fixed-asset card templates. Key 1 KeySrg (SrW_SrgId).
struct SrtWzorceRec {
    std::int32_t SrW_Id = 0;
    std::int32_t SrW_SrgId = 0;
    std::string SrW_Ksiega;
    static const db::TableDef& def();
};

// KntAtrybuty: contractor attribute classes (KnX_GIDLp 0) and their values (KnX_Klasa =
// the class number). Key 1 KeyNazwy (KnX_Nazwa, KnX_Klasa), key 2 KeyAtrybut (KnX_Klasa,
// KnX_Nazwa).
struct KntAtrybutyRec {
    std::int16_t KnX_GIDTyp = 0;
    std::int32_t KnX_GIDFirma = 0;
    std::int32_t KnX_GIDNumer = 0;
    std::int16_t KnX_GIDLp = 0;
    std::string KnX_Nazwa;
    std::uint8_t KnX_Flaga = 0;
    std::int32_t KnX_Klasa = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

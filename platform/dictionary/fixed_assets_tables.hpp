// Fixed assets: the asset cards and the card templates (their book).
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

}  // namespace yeb::dict

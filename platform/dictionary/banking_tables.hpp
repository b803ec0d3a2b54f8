// Bank registers and the contractors' accounts kept for them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// Rejestry: the registers. Key 0 primary (Kar_GIDNumer), 1 by series.
struct RejestryRec {
    std::int32_t Kar_GIDNumer = 0;
    std::string Kar_Seria;  // 5
    std::string Kar_Nazwa;  // 40
    std::uint8_t Kar_IdentKontr = 0;
    static const db::TableDef& def();
};

// KntRejestr: a contractor's account numbers per register; archived rows have a non-zero
// KRj_CzasArchiwizacji. Key 0 primary (KRj_Id, identity), 1 by contractor and register.
struct KntRejestrRec {
    std::int32_t KRj_Id = 0;
    std::int16_t KRj_ObiTyp = 0;
    std::int32_t KRj_ObiNumer = 0;
    std::int32_t KRj_KarNumer = 0;
    std::uint8_t KRj_TypRejestru = 0;
    std::string KRj_NrRachunku;  // 50
    std::int32_t KRj_CzasArchiwizacji = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

// Tables of the document-definition family: branch nodes and what was sent to them, and
// the item and warehouse columns the branch tests read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"

namespace yeb::dict {

// KivraKonfig: one row per branch node. Key 0 primary (KvK_KivraId).
struct KivraKonfigRec {
    std::int32_t KvK_KivraId = 0;
    std::int16_t KvK_Typ = 0;
    std::int32_t KvK_TwGNumer = 0;
    std::int32_t KvK_MagZamNumer = 0;
    static const db::TableDef& def();
};

// KivraLog: objects sent to a node. Key 0 primary (node, object kind, object number).
struct KivraLogRec {
    std::int32_t KvL_KvkID = 0;
    std::int16_t KvL_ObiTyp = 0;
    std::int32_t KvL_ObiNumer = 0;
    static const db::TableDef& def();
};

// TwrKarty: item cards. Key 0 primary (Twr_GIDNumer).
struct TwrKartyRec {
    std::int32_t Twr_GIDNumer = 0;
    std::int32_t Twr_Oddzialowy = 0;
    static const db::TableDef& def();
};

// Magazyny: warehouses. Key 0 primary (the TGID).
struct MagazynyRec {
    std::int16_t MAG_GIDTyp = 0;
    std::int32_t MAG_GIDFirma = 0;
    std::int32_t MAG_GIDNumer = 0;
    std::int16_t MAG_GIDLp = 0;
    std::uint8_t MAG_Wewnetrzny = 0;
    std::uint8_t MAG_Offline = 0;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

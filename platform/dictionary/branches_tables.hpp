// Branches: the branch nodes and what was sent to them.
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

}  // namespace yeb::dict

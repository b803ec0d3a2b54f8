/*
 * Maps the branch node settings and the log of objects sent to nodes onto their tables, each
 * through a definition built once.
 */
#include "platform/dictionary/branches_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(KivraKonfigRec) {
    using R = KivraKonfigRec;
    static const TableDef d("KivraKonfig", "KvK",
                            {C(R, KvK_KivraId), C(R, KvK_Typ), C(R, KvK_TwGNumer), C(R, KvK_MagZamNumer)},
                            {Key{"Primary", {"KvK_KivraId"}, true}});
    return d;
}

YEB_TABLE(KivraLogRec) {
    using R = KivraLogRec;
    // All three columns form the primary key, so an object has at most one row per node, and
    // sending it again cannot add a second.
    static const TableDef d("KivraLog", "KvL", {C(R, KvL_KvkID), C(R, KvL_ObiTyp), C(R, KvL_ObiNumer)},
                            {Key{"Primary", {"KvL_KvkID", "KvL_ObiTyp", "KvL_ObiNumer"}, true}});
    return d;
}

#undef C

}  // namespace yeb::dict

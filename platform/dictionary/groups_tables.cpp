#include "platform/dictionary/groups_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(GrupyTempRec) {
    using R = GrupyTempRec;
    static const TableDef d("GrupyTemp", "RPG",
                            {C(R, RPG_GIDTyp), C(R, RPG_GIDFirma), C(R, RPG_GIDNumer), C(R, RPG_GIDLp),
                             C(R, RPG_Nazwa, 40), C(R, RPG_GrupaTyp), C(R, RPG_GrupaFirma), C(R, RPG_GrupaNumer),
                             C(R, RPG_GrupaLp)},
                            {Key{"Primary", {"RPG_GIDTyp", "RPG_GIDFirma", "RPG_GIDNumer", "RPG_GIDLp"}, true}});
    return d;
}

#undef C

}  // namespace yeb::dict

/*
 * Builds the definitions of the asset cards and their templates once, at the first call, and hands
 * back the same object by reference from then on.
 */
#include "platform/dictionary/fixed_assets_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// The column name is the member's name as text, so renaming a member also renames its column.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(SrtKartyRec) {
    using R = SrtKartyRec;
    static const TableDef d("SrtKarty", "Srt", {C(R, Srt_Id), C(R, Srt_NrInw, 30), C(R, Srt_Ksiega, 5)},
                            {Key{"Primary", {"Srt_Id"}, true}, Key{"KeyNrInw", {"Srt_NrInw"}, false}});
    return d;
}

YEB_TABLE(SrtWzorceRec) {
    using R = SrtWzorceRec;
    static const TableDef d("SrtWzorce", "SrW", {C(R, SrW_Id), C(R, SrW_SrgId), C(R, SrW_Ksiega, 5)},
                            {Key{"Primary", {"SrW_Id"}, true}, Key{"KeySrg", {"SrW_SrgId"}, false}});
    return d;
}

#undef C

}  // namespace yeb::dict

/*
 * Describes service orders, their activities and components, and inspection plans. Activities and
 * components refer to their order through a SZNId column, which holds the order's SZN_Id. Each
 * table is keyed by its own id alone, and each definition is a static built once, on the first
 * call.
 */
#include "platform/dictionary/service_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// The optional argument is the length of a string column; numeric columns leave it out, and the
// comma disappears with it.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(SrwZlcNagRec) {
    using R = SrwZlcNagRec;
    static const TableDef d("SrwZlcNag", "SZN",
                            {C(R, SZN_Id), C(R, SZN_Rok), C(R, SZN_Miesiac), C(R, SZN_Seria, 5),
                             C(R, SZN_Numer), C(R, SZN_Typ), C(R, SZN_MagNumer), C(R, SZN_Aktywny)},
                            {Key{"Primary", {"SZN_Id"}, true}}, "SZN_Id");
    return d;
}

YEB_TABLE(SrwZlcCzynnosciRec) {
    using R = SrwZlcCzynnosciRec;
    // SZC_SZNId is a plain column with no key of its own, so key 0 finds an activity by SZC_Id,
    // not by its order.
    static const TableDef d("SrwZlcCzynnosci", "SZC", {C(R, SZC_Id), C(R, SZC_SZNId)},
                            {Key{"Primary", {"SZC_Id"}, true}}, "SZC_Id");
    return d;
}

YEB_TABLE(SrwZlcSkladnikiRec) {
    using R = SrwZlcSkladnikiRec;
    static const TableDef d("SrwZlcSkladniki", "SZS", {C(R, SZS_Id), C(R, SZS_SZNId)},
                            {Key{"Primary", {"SZS_Id"}, true}}, "SZS_Id");
    return d;
}

YEB_TABLE(SrwPlanPrzegladuRec) {
    using R = SrwPlanPrzegladuRec;
    static const TableDef d("SrwPlanPrzegladu", "SPP",
                            {C(R, SPP_Id), C(R, SPP_Rok), C(R, SPP_Miesiac), C(R, SPP_Seria, 5),
                             C(R, SPP_Numer), C(R, SPP_Typ), C(R, SPP_Aktywny)},
                            {Key{"Primary", {"SPP_Id"}, true}}, "SPP_Id");
    return d;
}
#undef C

}  // namespace yeb::dict

/*
 * Maps ten header records to their tables, pairing each typed member with a named column. All ten
 * follow one pattern: a single Id column is the unique primary key and is named again as the last
 * constructor argument, and an Aktywny column is present. Six of them also carry a number block of
 * year, month, series and number; the rest are found by Id alone. Each definition is a
 * function-local static, built on the first def() call and shared by later callers.
 */
#include "platform/dictionary/crm_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// The member's own spelling becomes the column name, so renaming a member renames the column too;
// the key strings below are not checked against it by the compiler.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(CRMWizytyNagRec) {
    using R = CRMWizytyNagRec;
    // The key guards CWN_Id only. Two rows with the same year, month, series and number do not
    // clash here, so whoever assigns numbers has to keep them distinct.
    static const TableDef d("CRMWizytyNag", "CWN",
                            {C(R, CWN_Id), C(R, CWN_Rok), C(R, CWN_Miesiac), C(R, CWN_Seria, 5),
                             C(R, CWN_Numer), C(R, CWN_Typ), C(R, CWN_Aktywny)},
                            {Key{"Primary", {"CWN_Id"}, true}}, "CWN_Id");
    return d;
}

YEB_TABLE(UmwNagRec) {
    using R = UmwNagRec;
    static const TableDef d("UmwNag", "UMN",
                            {C(R, UMN_Id), C(R, UMN_Rok), C(R, UMN_Miesiac), C(R, UMN_Seria, 5),
                             C(R, UMN_Numer), C(R, UMN_Typ), C(R, UMN_Aktywny)},
                            {Key{"Primary", {"UMN_Id"}, true}}, "UMN_Id");
    return d;
}

YEB_TABLE(KBNNagRec) {
    using R = KBNNagRec;
    static const TableDef d("KBNNag", "KBN",
                            {C(R, KBN_Id), C(R, KBN_Rok), C(R, KBN_Miesiac), C(R, KBN_Seria, 5),
                             C(R, KBN_Numer), C(R, KBN_Typ), C(R, KBN_Aktywny)},
                            {Key{"Primary", {"KBN_Id"}, true}}, "KBN_Id");
    return d;
}

YEB_TABLE(BudzetPrjNagRec) {
    using R = BudzetPrjNagRec;
    // BPN_Kod is an addition to the number block and is not a key, so a search by code has no
    // index declared here.
    static const TableDef d("BudzetPrjNag", "BPN",
                            {C(R, BPN_Id), C(R, BPN_Rok), C(R, BPN_Miesiac), C(R, BPN_Seria, 5),
                             C(R, BPN_Numer), C(R, BPN_Typ), C(R, BPN_Kod, 40), C(R, BPN_Aktywny)},
                            {Key{"Primary", {"BPN_Id"}, true}}, "BPN_Id");
    return d;
}

YEB_TABLE(BstNagRec) {
    using R = BstNagRec;
    // The number block sits under the BSN_Bst prefix and includes a line, BSN_BstLp, which the
    // visit and contract headers do not have.
    static const TableDef d(
        "BstNag", "BSN",
        {C(R, BSN_Id), C(R, BSN_BstTyp), C(R, BSN_BstRok), C(R, BSN_BstMiesiac),
         C(R, BSN_BstSeria, 5), C(R, BSN_BstNumer), C(R, BSN_BstLp), C(R, BSN_Aktywny)},
        {Key{"Primary", {"BSN_Id"}, true}}, "BSN_Id");
    return d;
}

YEB_TABLE(ZadaniaRec) {
    using R = ZadaniaRec;
    static const TableDef d("Zadania", "ZAD", {C(R, ZAD_Id), C(R, ZAD_Aktywny)},
                            {Key{"Primary", {"ZAD_Id"}, true}}, "ZAD_Id");
    return d;
}

YEB_TABLE(PlanSprzedazyRec) {
    using R = PlanSprzedazyRec;
    static const TableDef d("PlanSprzedazy", "PSP", {C(R, PSP_Id), C(R, PSP_Aktywny)},
                            {Key{"Primary", {"PSP_Id"}, true}}, "PSP_Id");
    return d;
}

YEB_TABLE(PrmKartyRec) {
    using R = PrmKartyRec;
    static const TableDef d("PrmKarty", "PRM", {C(R, PRM_Id), C(R, PRM_Aktywny)},
                            {Key{"Primary", {"PRM_Id"}, true}}, "PRM_Id");
    return d;
}

YEB_TABLE(RetroKartyRec) {
    using R = RetroKartyRec;
    static const TableDef d("RetroKarty", "RTK",
                            {C(R, RTK_Id), C(R, RTK_Kod, 40), C(R, RTK_Aktywny)},
                            {Key{"Primary", {"RTK_Id"}, true}}, "RTK_Id");
    return d;
}

YEB_TABLE(SekDokumentyRec) {
    using R = SekDokumentyRec;
    // SDK_GIDTyp and SDK_DokTyp are two separate columns; neither is in the key, so rows of
    // different kinds share one run of SDK_Id values.
    static const TableDef d(
        "SekDokumenty", "SDK",
        {C(R, SDK_Id), C(R, SDK_GIDTyp), C(R, SDK_DokTyp), C(R, SDK_DokRok), C(R, SDK_DokMiesiac),
         C(R, SDK_DokSeria, 5), C(R, SDK_DokNumer), C(R, SDK_DokLp), C(R, SDK_Aktywny)},
        {Key{"Primary", {"SDK_Id"}, true}}, "SDK_Id");
    return d;
}
#undef C

}  // namespace yeb::dict

/*
 * Describes the production and repair tables, from order headers and their lines to technologies,
 * processes, plans and recommendations. Two shapes recur. Tables identified by one number have a
 * single-column primary key and repeat that column as the last TableDef argument; the two line
 * tables use a four-column key and pass no such argument. Each description is a function-local
 * static, built on first call and then shared. No secondary keys are declared here, so key 0 is
 * the only one available.
 */
#include "platform/dictionary/production_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// Stringizing makes member spelling part of the table description, including irregular case such
// as ZcE_MAGLp. A member and the key strings that name it have to change together.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(ZlcNagRec) {
    using R = ZlcNagRec;
    // Although the record carries a four-part identifier, ZcN_GIDNumer alone is the unique key.
    // Two warehouse references follow the number block, MagZ first and MagD second, with the same
    // four parts each.
    static const TableDef d(
        "ZlcNag", "ZcN",
        {C(R, ZcN_GIDTyp), C(R, ZcN_GIDFirma), C(R, ZcN_GIDNumer), C(R, ZcN_GIDLp),
         C(R, ZcN_ZlcRok), C(R, ZcN_ZlcMiesiac), C(R, ZcN_ZlcSeria, 5), C(R, ZcN_ZlcNumer),
         C(R, ZcN_ZlcTyp), C(R, ZcN_MagZTyp), C(R, ZcN_MagZFirma), C(R, ZcN_MagZNumer),
         C(R, ZcN_MagZLp), C(R, ZcN_MagDTyp), C(R, ZcN_MagDFirma), C(R, ZcN_MagDNumer),
         C(R, ZcN_MagDLp), C(R, ZcN_FrsID), C(R, ZcN_Aktywny)},
        {Key{"Primary", {"ZcN_GIDNumer"}, true}}, "ZcN_GIDNumer");
    return d;
}

YEB_TABLE(ZlcRemNagRec) {
    using R = ZlcRemNagRec;
    // The number block matches that of ZlcNag but its columns lack the Zlc part, and there is one
    // warehouse reference instead of two.
    static const TableDef d(
        "ZlcRemNag", "ZrN",
        {C(R, ZrN_GIDTyp), C(R, ZrN_GIDFirma), C(R, ZrN_GIDNumer), C(R, ZrN_GIDLp), C(R, ZrN_Rok),
         C(R, ZrN_Miesiac), C(R, ZrN_Seria, 5), C(R, ZrN_Numer), C(R, ZrN_Typ), C(R, ZrN_MagTyp),
         C(R, ZrN_MagFirma), C(R, ZrN_MagNumer), C(R, ZrN_MagLp), C(R, ZrN_FrsID),
         C(R, ZrN_Aktywny)},
        {Key{"Primary", {"ZrN_GIDNumer"}, true}}, "ZrN_GIDNumer");
    return d;
}

YEB_TABLE(ZlcElemRec) {
    using R = ZlcElemRec;
    // All four identifier columns form the key, so ZcE_GIDNumer by itself does not pick out one
    // row: lines with the same number can differ in ZcE_GIDLp.
    static const TableDef d("ZlcElem", "ZcE",
                            {C(R, ZcE_GIDTyp), C(R, ZcE_GIDFirma), C(R, ZcE_GIDNumer), C(R, ZcE_GIDLp),
                             C(R, ZcE_MagTyp), C(R, ZcE_MagFirma), C(R, ZcE_MagNumer), C(R, ZcE_MAGLp)},
                            {Key{"Primary", {"ZcE_GIDTyp", "ZcE_GIDFirma", "ZcE_GIDNumer", "ZcE_GIDLp"}, true}});
    return d;
}

YEB_TABLE(ZrnMaterialyRec) {
    using R = ZrnMaterialyRec;
    // The ZrN columns point to the repair order header, but no key covers them; the primary key
    // finds a material only by its own identifier.
    static const TableDef d(
        "ZrnMaterialy", "ZRM",
        {C(R, ZRM_GIDTyp), C(R, ZRM_GIDFirma), C(R, ZRM_GIDNumer), C(R, ZRM_GIDLp),
         C(R, ZRM_ZrNTyp), C(R, ZRM_ZrNFirma), C(R, ZRM_ZrNNumer), C(R, ZRM_ZrNLp),
         C(R, ZRM_MagTyp), C(R, ZRM_MagFirma), C(R, ZRM_MagNumer), C(R, ZRM_MAGLp)},
        {Key{"Primary", {"ZRM_GIDTyp", "ZRM_GIDFirma", "ZRM_GIDNumer", "ZRM_GIDLp"}, true}});
    return d;
}

YEB_TABLE(ProdTechnologiaRec) {
    using R = ProdTechnologiaRec;
    static const TableDef d("ProdTechnologia", "PTE",
                            {C(R, PTE_Id), C(R, PTE_Rok), C(R, PTE_Miesiac), C(R, PTE_Seria, 5),
                             C(R, PTE_Numer), C(R, PTE_Typ), C(R, PTE_Aktywny)},
                            {Key{"Primary", {"PTE_Id"}, true}}, "PTE_Id");
    return d;
}

YEB_TABLE(ProdZleceniaRec) {
    using R = ProdZleceniaRec;
    // Unlike most numbered documents here, this table has no Aktywny column; PZL_Wariant takes the
    // last place.
    static const TableDef d("ProdZlecenia", "PZL",
                            {C(R, PZL_Id), C(R, PZL_Rok), C(R, PZL_Miesiac), C(R, PZL_Seria, 5),
                             C(R, PZL_Numer), C(R, PZL_Typ), C(R, PZL_Wariant)},
                            {Key{"Primary", {"PZL_Id"}, true}}, "PZL_Id");
    return d;
}

YEB_TABLE(ProdProcesyRec) {
    using R = ProdProcesyRec;
    // First link of a chain that climbs to the order: PZA_Czynnosc leads to an activity,
    // PCZ_Proces to a process, and PPC_Zlecenie to the production order. Each step up can use the
    // parent's primary key.
    static const TableDef d("ProdProcesy", "PPC", {C(R, PPC_Id), C(R, PPC_Zlecenie)},
                            {Key{"Primary", {"PPC_Id"}, true}}, "PPC_Id");
    return d;
}

YEB_TABLE(ProdCzynnosciRec) {
    using R = ProdCzynnosciRec;
    // PCZ_Proces is not part of a key, so the definition offers none for listing the activities of
    // a process.
    static const TableDef d("ProdCzynnosci", "PCZ", {C(R, PCZ_Id), C(R, PCZ_Proces)},
                            {Key{"Primary", {"PCZ_Id"}, true}}, "PCZ_Id");
    return d;
}

YEB_TABLE(ProdZasobyRec) {
    using R = ProdZasobyRec;
    static const TableDef d("ProdZasoby", "PZA", {C(R, PZA_Id), C(R, PZA_Czynnosc)},
                            {Key{"Primary", {"PZA_Id"}, true}}, "PZA_Id");
    return d;
}

YEB_TABLE(ProdPlanyRec) {
    using R = ProdPlanyRec;
    static const TableDef d("ProdPlany", "PPL",
                            {C(R, PPL_Id), C(R, PPL_Rok), C(R, PPL_Miesiac), C(R, PPL_Seria, 5),
                             C(R, PPL_Numer), C(R, PPL_Typ), C(R, PPL_Aktywny)},
                            {Key{"Primary", {"PPL_Id"}, true}}, "PPL_Id");
    return d;
}

YEB_TABLE(ProdRekomendacjeRec) {
    using R = ProdRekomendacjeRec;
    // PRK_Aktywny is a 16-bit member, where the other Aktywny members here have 32 bits. A session
    // id of 70000 is held as 4464 (70000 - 65536), so comparing it with the full id fails.
    static const TableDef d("ProdRekomendacje", "PRK",
                            {C(R, PRK_Id), C(R, PRK_Rok), C(R, PRK_Miesiac), C(R, PRK_Seria, 5),
                             C(R, PRK_Numer), C(R, PRK_Typ), C(R, PRK_Aktywny)},
                            {Key{"Primary", {"PRK_Id"}, true}}, "PRK_Id");
    return d;
}

YEB_TABLE(PlanyObciazeniaGniazdRec) {
    using R = PlanyObciazeniaGniazdRec;
    static const TableDef d("PlanyObciazeniaGniazd", "POG",
                            {C(R, POG_Id), C(R, POG_Rok), C(R, POG_Miesiac), C(R, POG_Seria, 5),
                             C(R, POG_Numer), C(R, POG_Typ), C(R, POG_Aktywny)},
                            {Key{"Primary", {"POG_Id"}, true}}, "POG_Id");
    return d;
}

YEB_TABLE(PlanNagRec) {
    using R = PlanNagRec;
    // There is no Aktywny column, so a plan row cannot carry a session marker as the other plan
    // tables do.
    static const TableDef d("PlanNag", "PLN",
                            {C(R, PLN_Id), C(R, PLN_Rok), C(R, PLN_Miesiac), C(R, PLN_Seria, 5),
                             C(R, PLN_Numer), C(R, PLN_Typ)},
                            {Key{"Primary", {"PLN_Id"}, true}}, "PLN_Id");
    return d;
}
#undef C

}  // namespace yeb::dict

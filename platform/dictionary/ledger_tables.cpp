/*
 * Maps the ledger and contractor records to their tables, each definition being built on first use
 * and shared afterwards. Rows are identified in one of two ways: by a single number, or by the
 * four GID columns together. In the second case the number alone does not make a full key.
 */
#include "platform/dictionary/ledger_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(KontaRec) {
    using R = KontaRec;
    // Account numbers repeat from period to period: "201" may exist in period 3 and in period 4,
    // but not twice in period 3. A lookup by account number therefore needs KKS_OkresId too.
    static const TableDef d(
        "Konta", "KKS",
        {C(R, KKS_GIDNumer), C(R, KKS_Konto, 30), C(R, KKS_OkresId), C(R, KKS_Nazwa, 60),
         C(R, KKS_Rodzaj), C(R, KKS_Ksiegowe), C(R, KKS_Analityka), C(R, KKS_GIDTyp),
         C(R, KKS_GIDFirma), C(R, KKS_GIDLp), C(R, KKS_Aktywny)},
        {Key{"Primary", {"KKS_GIDNumer"}, true},
         Key{"KeyKontoFirma", {"KKS_Konto", "KKS_OkresId"}, true}},
        "KKS_GIDNumer");
    return d;
}

YEB_TABLE(KntKartyRec) {
    using R = KntKartyRec;
    // The Akronim key is not unique, so a search by it has to allow for more than one card.
    static const TableDef d("KntKarty", "Knt", {C(R, Knt_GIDNumer), C(R, Knt_Akronim, 20), C(R, Knt_Nazwa1, 50)},
                            {Key{"Primary", {"Knt_GIDNumer"}, true}, Key{"Akronim", {"Knt_Akronim"}, false}});
    return d;
}

YEB_TABLE(KsoNagRec) {
    using R = KsoNagRec;
    static const TableDef d(
        "KsoNag", "KSN",
        {C(R, KSN_GIDTyp), C(R, KSN_GIDFirma), C(R, KSN_GIDNumer), C(R, KSN_GIDLp),
         C(R, KSN_Kod, 40), C(R, KSN_Aktywny)},
        {Key{"Primary", {"KSN_GIDTyp", "KSN_GIDFirma", "KSN_GIDNumer", "KSN_GIDLp"}, true}});
    return d;
}

YEB_TABLE(RozniceKursoweRec) {
    using R = RozniceKursoweRec;
    // Only RKU_Id is a key here; year, month, series and number are plain columns.
    static const TableDef d("RozniceKursowe", "RKU",
                            {C(R, RKU_Id), C(R, RKU_Rok), C(R, RKU_Miesiac), C(R, RKU_Seria, 5),
                             C(R, RKU_Numer), C(R, RKU_Typ), C(R, RKU_Aktywny)},
                            {Key{"Primary", {"RKU_Id"}, true}}, "RKU_Id");
    return d;
}

YEB_TABLE(ZestKsNagRec) {
    using R = ZestKsNagRec;
    static const TableDef d(
        "ZestKsNag", "ZKN",
        {C(R, ZKN_GIDTyp), C(R, ZKN_GIDFirma), C(R, ZKN_GIDNumer), C(R, ZKN_GIDLp),
         C(R, ZKN_Numer, 30)},
        {Key{"Primary", {"ZKN_GIDTyp", "ZKN_GIDFirma", "ZKN_GIDNumer", "ZKN_GIDLp"}, true}});
    return d;
}
#undef C

}  // namespace yeb::dict

/*
 * Defines the tables of documents, their elements and the registers they are entered in. Rows are
 * identified in one of three ways: by the four GID parts, by a single number, or by a longer key
 * that adds a line, object or rate to the parent's. Which way applies cannot be told from the
 * columns, since several tables store GID parts that are not in their key. Each def() builds its
 * definition once, on the first call, and returns the same object afterwards.
 */
#include "platform/dictionary/documents_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// Makes the column name from the member name, with an optional length for text; the names in the
// keys must be spelled the same way.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)
// For decimals, p counts all digits and s those after the point: D(R, ZaE_StawkaPod, 5, 2) holds
// up to 999.99. Both are template arguments, so they must be constants.
#define D(R, m, p, s) db::dec_col<&R::m, p, s>(#m)

YEB_TABLE(UpoNagRec) {
    using R = UpoNagRec;
    // Year, series and number are plain data. The key does not stop two rows from having the same
    // ones, so numbering has to see to that itself.
    static const TableDef d(
        "UpoNag", "UPN",
        {C(R, UPN_GIDTyp), C(R, UPN_GIDFirma), C(R, UPN_GIDNumer), C(R, UPN_GIDLp), C(R, UPN_Rok),
         C(R, UPN_Seria, 5), C(R, UPN_Numer), C(R, UPN_Aktywny)},
        {Key{"Primary", {"UPN_GIDTyp", "UPN_GIDFirma", "UPN_GIDNumer", "UPN_GIDLp"}, true}});
    return d;
}

YEB_TABLE(ProlongNagRec) {
    using R = ProlongNagRec;
    // PRN_Id is an ordinary column despite its name: rows are identified by the GID parts, and no
    // key is declared for a search by PRN_Id.
    static const TableDef d(
        "ProlongNag", "PRN",
        {C(R, PRN_GIDTyp), C(R, PRN_GIDFirma), C(R, PRN_GIDNumer), C(R, PRN_GIDLp), C(R, PRN_Rok),
         C(R, PRN_Seria, 5), C(R, PRN_Numer), C(R, PRN_Aktywny), C(R, PRN_Id)},
        {Key{"Primary", {"PRN_GIDTyp", "PRN_GIDFirma", "PRN_GIDNumer", "PRN_GIDLp"}, true}});
    return d;
}

YEB_TABLE(TraPlatRec) {
    using R = TraPlatRec;
    static const TableDef d("TraPlat", "TRP",
                            {C(R, TRP_GIDTyp), C(R, TRP_GIDFirma), C(R, TRP_GIDNumer), C(R, TRP_GIDLp), C(R, TRP_Kf)},
                            {Key{"Primary", {"TRP_GIDTyp", "TRP_GIDFirma", "TRP_GIDNumer", "TRP_GIDLp"}, true}});
    return d;
}

YEB_TABLE(PrzelewyNagRec) {
    using R = PrzelewyNagRec;
    // Keyed by PRZ_Id alone; there are no GID parts to search by.
    static const TableDef d("PrzelewyNag", "PRZ",
                            {C(R, PRZ_Id), C(R, PRZ_Seria, 5), C(R, PRZ_Rok), C(R, PRZ_Miesiac),
                             C(R, PRZ_Numer), C(R, PRZ_Aktywny)},
                            {Key{"Primary", {"PRZ_Id"}, true}});
    return d;
}

YEB_TABLE(PreliminarzRec) {
    using R = PreliminarzRec;
    // Has no Aktywny column, unlike UpoNag and ProlongNag, so code handling these headers alike
    // cannot count on one.
    static const TableDef d("Preliminarz", "PRE",
                            {C(R, PRE_GIDTyp), C(R, PRE_GIDFirma), C(R, PRE_GIDNumer), C(R, PRE_GIDLp), C(R, PRE_Rok),
                             C(R, PRE_Seria, 5), C(R, PRE_Numer)},
                            {Key{"Primary", {"PRE_GIDTyp", "PRE_GIDFirma", "PRE_GIDNumer", "PRE_GIDLp"}, true}});
    return d;
}

YEB_TABLE(ZlecWewNagRec) {
    using R = ZlecWewNagRec;
    // The reverse of ProlongNag: ZWN_Id is the key and the GID parts are plain data, so a
    // reference by GID has no key to go through.
    static const TableDef d("ZlecWewNag", "ZWN",
                            {C(R, ZWN_Id), C(R, ZWN_GIDTyp), C(R, ZWN_GIDFirma), C(R, ZWN_GIDNumer), C(R, ZWN_GIDLp),
                             C(R, ZWN_Numer), C(R, ZWN_Rok)},
                            {Key{"Primary", {"ZWN_Id"}, true}});
    return d;
}

YEB_TABLE(RaportyRec) {
    using R = RaportyRec;
    // Zapisy holds a four-part KRP reference shaped like this key, and its KEYRAPORT uses the
    // number part of it.
    static const TableDef d("Raporty", "KRP",
                            {C(R, KRP_GIDTyp), C(R, KRP_GIDFirma), C(R, KRP_GIDNumer), C(R, KRP_GIDLp), C(R, KRP_Rok),
                             C(R, KRP_Symbol, 10), C(R, KRP_Numer)},
                            {Key{"Primary", {"KRP_GIDTyp", "KRP_GIDFirma", "KRP_GIDNumer", "KRP_GIDLp"}, true}});
    return d;
}

YEB_TABLE(BilansOtwarciaNagRec) {
    using R = BilansOtwarciaNagRec;
    // The number block has BON_Rodzaj and a year but no series; none of it is in the key.
    static const TableDef d("BilansOtwarciaNag", "BON",
                            {C(R, BON_GIDTyp), C(R, BON_GIDFirma), C(R, BON_GIDNumer), C(R, BON_GIDLp),
                             C(R, BON_Rodzaj), C(R, BON_Rok), C(R, BON_Numer)},
                            {Key{"Primary", {"BON_GIDTyp", "BON_GIDFirma", "BON_GIDNumer", "BON_GIDLp"}, true}});
    return d;
}

YEB_TABLE(BilansOtwarciaSElemRec) {
    using R = BilansOtwarciaSElemRec;
    static const TableDef d(
        "BilansOtwarciaSElem", "BOS",
        {C(R, BOS_BONTyp), C(R, BOS_BONFirma), C(R, BOS_BONNumer), C(R, BOS_BONLp), C(R, BOS_ObiTyp),
         C(R, BOS_ObiFirma), C(R, BOS_ObiNumer), C(R, BOS_ObiLp), C(R, BOS_PodLp)},
        {Key{"Primary",
             {"BOS_BONTyp", "BOS_BONFirma", "BOS_BONNumer", "BOS_BONLp", "BOS_ObiTyp", "BOS_ObiFirma", "BOS_ObiNumer",
              "BOS_ObiLp", "BOS_PodLp"},
             true},
         Key{"KEYTRP", {"BOS_ObiTyp", "BOS_ObiFirma", "BOS_ObiNumer", "BOS_ObiLp"}, false}});
    return d;
}

YEB_TABLE(BilansOtwarciaElemRec) {
    using R = BilansOtwarciaElemRec;
    // All columns are key columns, so this record can show that an element exists but carries no
    // further data about it.
    static const TableDef d("BilansOtwarciaElem", "BOE",
                            {C(R, BOE_GIDTyp), C(R, BOE_GIDFirma), C(R, BOE_GIDNumer), C(R, BOE_GIDLp)},
                            {Key{"Primary", {"BOE_GIDTyp", "BOE_GIDFirma", "BOE_GIDNumer", "BOE_GIDLp"}, true}});
    return d;
}

YEB_TABLE(KompNagRec) {
    using R = KompNagRec;
    // Numbered by year and series without a month, and keyed by KMN_Id alone.
    static const TableDef d(
        "KompNag", "KMN",
        {C(R, KMN_Id), C(R, KMN_Rok), C(R, KMN_Seria, 5), C(R, KMN_Numer), C(R, KMN_Aktywny)},
        {Key{"Primary", {"KMN_Id"}, true}});
    return d;
}

YEB_TABLE(MemNagRec) {
    using R = MemNagRec;
    // The number block uses MEN_Okres where other headers have a year, so code that reads a year
    // column needs a separate case here.
    static const TableDef d("MemNag", "MEN",
                            {C(R, MEN_GIDTyp), C(R, MEN_GIDFirma), C(R, MEN_GIDNumer), C(R, MEN_GIDLp),
                             C(R, MEN_Seria, 5), C(R, MEN_Okres), C(R, MEN_Numer)},
                            {Key{"Primary", {"MEN_GIDTyp", "MEN_GIDFirma", "MEN_GIDNumer", "MEN_GIDLp"}, true}});
    return d;
}

YEB_TABLE(PikNagRec) {
    using R = PikNagRec;
    // Has year, month and number but no series column.
    static const TableDef d(
        "PikNag", "PIK",
        {C(R, PIK_GIDTyp), C(R, PIK_GIDFirma), C(R, PIK_GIDNumer), C(R, PIK_GIDLp), C(R, PIK_Rok),
         C(R, PIK_Miesiac), C(R, PIK_Numer), C(R, PIK_Aktywny)},
        {Key{"Primary", {"PIK_GIDTyp", "PIK_GIDFirma", "PIK_GIDNumer", "PIK_GIDLp"}, true}});
    return d;
}

YEB_TABLE(SrtHistNagRec) {
    using R = SrtHistNagRec;
    // KEYNUMER makes the document number itself unique, per type, year and series: with the same
    // type and SHN_RokO, number 7 may exist in series A and in series B, but not twice in A.
    // SHN_Sufiks is outside the key, so a different suffix does not make a repeated number
    // acceptable, and neither does a different company. An insert can therefore fail on the number
    // even when the GID parts are new.
    static const TableDef d(
        "SrtHistNag", "SHN",
        {C(R, SHN_GIDTyp), C(R, SHN_GIDFirma), C(R, SHN_GIDNumer), C(R, SHN_GIDLp), C(R, SHN_Nr),
         C(R, SHN_RokO), C(R, SHN_Seria, 5), C(R, SHN_Sufiks, 20), C(R, SHN_Data),
         C(R, SHN_Aktywny)},
        {Key{"Primary", {"SHN_GIDTyp", "SHN_GIDFirma", "SHN_GIDNumer", "SHN_GIDLp"}, true},
         Key{"KEYNUMER", {"SHN_GIDTyp", "SHN_RokO", "SHN_Seria", "SHN_Nr"}, true}});
    return d;
}

YEB_TABLE(DelegacjeRec) {
    using R = DelegacjeRec;
    // DLG_Id is the key; the GID parts are stored beside it and are not kept unique by this
    // definition.
    static const TableDef d("Delegacje", "DLG",
                            {C(R, DLG_Id), C(R, DLG_Rok), C(R, DLG_Miesiac), C(R, DLG_Seria, 5),
                             C(R, DLG_Numer), C(R, DLG_Aktywny), C(R, DLG_GIDTyp),
                             C(R, DLG_GIDFirma), C(R, DLG_GIDNumer), C(R, DLG_GIDLp)},
                            {Key{"Primary", {"DLG_Id"}, true}});
    return d;
}

YEB_TABLE(WnioskiRec) {
    using R = WnioskiRec;
    // Column for column the same layout as Delegacje, with another prefix; DLG_ and WNI_ rows can
    // thus be numbered in the same way.
    static const TableDef d("Wnioski", "WNI",
                            {C(R, WNI_Id), C(R, WNI_Rok), C(R, WNI_Miesiac), C(R, WNI_Seria, 5),
                             C(R, WNI_Numer), C(R, WNI_Aktywny), C(R, WNI_GIDTyp),
                             C(R, WNI_GIDFirma), C(R, WNI_GIDNumer), C(R, WNI_GIDLp)},
                            {Key{"Primary", {"WNI_Id"}, true}});
    return d;
}

YEB_TABLE(ZapisyRec) {
    using R = ZapisyRec;
    // KEYRAPORT lists the entries of a report in order of KAZ_Numer. It holds only the number part
    // of the KRP reference, so reports differing just in type, company or line fall into the same
    // range, and a reader has to compare KAZ_KRPTyp, KAZ_KRPFirma and KAZ_KRPLp as well. It is not
    // unique, so two entries may have equal numbers.
    static const TableDef d(
        "Zapisy", "KAZ",
        {C(R, KAZ_GIDTyp), C(R, KAZ_GIDFirma), C(R, KAZ_GIDNumer), C(R, KAZ_GIDLp), C(R, KAZ_RBO),
         C(R, KAZ_KRPNumer), C(R, KAZ_Numer), C(R, KAZ_Data), C(R, KAZ_KRPTyp),
                             C(R, KAZ_KRPFirma), C(R, KAZ_KRPLp), C(R, KAZ_Rok), C(R, KAZ_Symbol, 10), C(R, KAZ_NrRaportu)},
        {Key{"Primary", {"KAZ_GIDTyp", "KAZ_GIDFirma", "KAZ_GIDNumer", "KAZ_GIDLp"}, true},
         Key{"KEYRAPORT", {"KAZ_KRPNumer", "KAZ_Numer"}, false}});
    return d;
}

YEB_TABLE(DziennikRec) {
    using R = DziennikRec;
    // The journal number is spread over symbol, year, month, day and number, all outside the key;
    // changing them leaves the row's identity as it was.
    static const TableDef d(
        "Dziennik", "DZI",
        {C(R, DZI_GIDTyp), C(R, DZI_GIDFirma), C(R, DZI_GIDNumer), C(R, DZI_GIDLp), C(R, DZI_Symbol, 10), C(R, DZI_Rok),
         C(R, DZI_Miesiac), C(R, DZI_Dzien), C(R, DZI_Numer), C(R, DZI_Etykieta, 10), C(R, DZI_BezLp)},
        {Key{"Primary", {"DZI_GIDTyp", "DZI_GIDFirma", "DZI_GIDNumer", "DZI_GIDLp"}, true}});
    return d;
}

YEB_TABLE(DziennikElemRec) {
    using R = DziennikElemRec;
    // DZE_Lp is a fifth key part beside DZE_GIDLp: rows with the same four GID parts are told
    // apart by it, and those four form the prefix for reading them together.
    static const TableDef d(
        "DziennikElem", "DZE",
        {C(R, DZE_GIDTyp), C(R, DZE_GIDFirma), C(R, DZE_GIDNumer), C(R, DZE_GIDLp), C(R, DZE_Lp)},
        {Key{"Primary", {"DZE_GIDTyp", "DZE_GIDFirma", "DZE_GIDNumer", "DZE_GIDLp", "DZE_Lp"}, true}});
    return d;
}

YEB_TABLE(PodNagRec) {
    using R = PodNagRec;
    // Several rows for the same PDN_Rok and PDN_Miesiac may stand side by side as long as their
    // GID parts differ; PDN_Korekta does not enter the key.
    static const TableDef d("PodNag", "PDN",
                            {C(R, PDN_GIDTyp), C(R, PDN_GIDFirma), C(R, PDN_GIDNumer), C(R, PDN_GIDLp), C(R, PDN_Typ),
                             C(R, PDN_Rok), C(R, PDN_Miesiac), C(R, PDN_Identyfikator), C(R, PDN_Korekta),
                             C(R, PDN_NumerDef), C(R, PDN_DefId), C(R, PDN_Kwartalna), C(R, PDN_Roczna)},
                            {Key{"Primary", {"PDN_GIDTyp", "PDN_GIDFirma", "PDN_GIDNumer", "PDN_GIDLp"}, true}});
    return d;
}

YEB_TABLE(DefPodNagRec) {
    using R = DefPodNagRec;
    // DPN_Symbol is not unique, so a search by symbol may find more than one row, while DPN_Id
    // finds at most one.
    static const TableDef d("DefPodNag", "DPN", {C(R, DPN_Id), C(R, DPN_Symbol, 20)},
                            {Key{"Primary", {"DPN_Id"}, true}});
    return d;
}

YEB_TABLE(ZamNagRec) {
    using R = ZamNagRec;
    // ZaN_GIDNumer alone is the key. Type, company and line are stored but do not tell rows apart,
    // so two orders of different types still need different numbers. ZamElem and ZamVat rely on
    // this: they begin their keys with the number only.
    static const TableDef d(
        "ZamNag", "ZaN",
        {C(R, ZaN_GIDNumer), C(R, ZaN_KursTryb),   C(R, ZaN_KursNr),      C(R, ZaN_KursData),
         C(R, ZaN_GIDTyp),   C(R, ZaN_GIDFirma),   C(R, ZaN_GIDLp),       C(R, ZaN_ZamTyp),
         C(R, ZaN_ZamRok),   C(R, ZaN_ZamMiesiac), C(R, ZaN_ZamSeria, 5), C(R, ZaN_ZamNumer),
         C(R, ZaN_ZamLp),    C(R, ZaN_Stan),       C(R, ZaN_Rodzaj),      C(R, ZaN_MagTyp),
         C(R, ZaN_MagFirma), C(R, ZaN_MagNumer),   C(R, ZaN_MagLp),       C(R, ZaN_FrsID),
         C(R, ZaN_Aktywny)},
        {Key{"Primary", {"ZaN_GIDNumer"}, true}});
    return d;
}

YEB_TABLE(ZamElemRec) {
    using R = ZamElemRec;
    // The elements of an order are found by the ZaE_GIDNumer prefix and follow by line. ZaE_MAGLp
    // keeps its capitals, since the member's spelling is passed on as the column name.
    static const TableDef d("ZamElem", "ZaE",
                            {C(R, ZaE_GIDNumer), C(R, ZaE_GIDLp), C(R, ZaE_Waluta, 3), D(R, ZaE_StawkaPod, 5, 2),
                             C(R, ZaE_FlagaVat), C(R, ZaE_GIDTyp), C(R, ZaE_GIDFirma), C(R, ZaE_TwrNumer),
                             C(R, ZaE_MagTyp), C(R, ZaE_MagFirma), C(R, ZaE_MagNumer), C(R, ZaE_MAGLp)},
                            {Key{"Primary", {"ZaE_GIDNumer", "ZaE_GIDLp"}, true}});
    return d;
}

YEB_TABLE(ZamVatRec) {
    using R = ZamVatRec;
    // One row per order, rate, VAT flag and currency: 23.00 in PLN and 23.00 in EUR are two rows
    // of the same order. The exchange rate is outside the key, so such a group has one rate only;
    // ZaV_KursL has the same DECIMAL(7,2) form as WaE_KursL.
    static const TableDef d("ZamVat", "ZaV",
                            {C(R, ZaV_GIDNumer), D(R, ZaV_StawkaPod, 5, 2), C(R, ZaV_FlagaVat), C(R, ZaV_Waluta, 3),
                             C(R, ZaV_KursM), D(R, ZaV_KursL, 7, 2)},
                            {Key{"Primary", {"ZaV_GIDNumer", "ZaV_StawkaPod", "ZaV_FlagaVat", "ZaV_Waluta"}, true}});
    return d;
}

#undef C
#undef D

}  // namespace yeb::dict

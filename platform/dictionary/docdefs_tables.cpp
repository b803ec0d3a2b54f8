/*
 * Defines the tables that hold document definitions and what is assigned to them. DokDefinicje is
 * the centre: settings and related objects refer to it by Dok_Id, while warehouses, series and SAD
 * amounts are tied to a document kind and a structure node instead. The assignment tables consist
 * wholly of key columns, so a row's presence is the whole information, and changing an assignment
 * means removing one row and adding another.
 */
#include "platform/dictionary/docdefs_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// Text members take a length as the third argument, numeric ones none; __VA_OPT__ drops the comma
// in the second case.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(DokDefinicjeRec) {
    using R = DokDefinicjeRec;
    // Both keys are unique. KeyWezel refuses a second definition for the same kind and node, and
    // Dok_Id gives the short number that DoU_DokId and Dor_DokId refer to.
    static const TableDef d("DokDefinicje", "Dok",
                            {C(R, Dok_Id), C(R, Dok_GIDTyp), C(R, Dok_FrsId), C(R, Dok_Dziedziczy),
                             C(R, Dok_PrawoEdycji)},
                            {Key{"Primary", {"Dok_Id"}, true},
                             Key{"KeyWezel", {"Dok_GIDTyp", "Dok_FrsId"}, true}},
                            "Dok_Id");
    return d;
}

YEB_TABLE(DokUstawieniaRec) {
    using R = DokUstawieniaRec;
    // The name is part of the key, so a definition holds each setting at most once. A TGID written
    // as text fits the 60: with 16-bit kind and line and 32-bit company and number, the longest
    // form takes 6 + 11 + 11 + 6 digits and signs plus 3 colons, 37 in all.
    static const TableDef d("DokUstawienia", "DoU",
                            {C(R, DoU_DokId), C(R, DoU_Nazwa, 50), C(R, DoU_Wartosc, 60)},
                            {Key{"Primary", {"DoU_DokId", "DoU_Nazwa"}, true}});
    return d;
}

YEB_TABLE(DokMagazynyRec) {
    using R = DokMagazynyRec;
    // The warehouse leads the key, so it serves the question of where a warehouse is assigned;
    // kind and node come last and are no prefix for listing a node's warehouses.
    static const TableDef d("DokMagazyny", "DoM",
                            {C(R, DoM_MagNumer), C(R, DoM_FrsId), C(R, DoM_GIDTyp)},
                            {Key{"Primary", {"DoM_MagNumer", "DoM_FrsId", "DoM_GIDTyp"}, true}});
    return d;
}

YEB_TABLE(DokSerieRec) {
    using R = DokSerieRec;
    static const TableDef d("DokSerie", "DoS", {C(R, DoS_SerNumer), C(R, DoS_FrsId), C(R, DoS_GIDTyp)},
                            {Key{"Primary", {"DoS_SerNumer", "DoS_FrsId", "DoS_GIDTyp"}, true}});
    return d;
}

YEB_TABLE(DokRodzajeKntRec) {
    using R = DokRodzajeKntRec;
    // There is no node column, so an allowed contractor kind holds for the document kind
    // throughout the company structure.
    static const TableDef d("DokRodzajeKnt", "DRK", {C(R, DRK_RodzajId), C(R, DRK_GIDTyp)},
                            {Key{"Primary", {"DRK_RodzajId", "DRK_GIDTyp"}, true}});
    return d;
}

YEB_TABLE(DefKwotySADRec) {
    using R = DefKwotySADRec;
    static const TableDef d("DefKwotySAD", "DKS",
                            {C(R, DKS_Id), C(R, DKS_Kod, 4), C(R, DKS_Nazwa, 80), C(R, DKS_Waluta)},
                            {Key{"Primary", {"DKS_Id"}, true}});
    return d;
}

YEB_TABLE(DokKwotySADRec) {
    using R = DokKwotySADRec;
    // Same shape as the warehouse and series assignments: the assigned item first, then node and
    // kind.
    static const TableDef d("DokKwotySAD", "DKW", {C(R, DKW_KwotaId), C(R, DKW_FrsId), C(R, DKW_GIDTyp)},
                            {Key{"Primary", {"DKW_KwotaId", "DKW_FrsId", "DKW_GIDTyp"}, true}});
    return d;
}

YEB_TABLE(DokRelacjeRec) {
    using R = DokRelacjeRec;
    // Dor_MsTyp is in the key because numbers of different object types may coincide: number 3 of
    // two types gives two separate rows.
    static const TableDef d("DokRelacje", "Dor", {C(R, Dor_DokId), C(R, Dor_MsTyp), C(R, Dor_MsNumer)},
                            {Key{"Primary", {"Dor_DokId", "Dor_MsTyp", "Dor_MsNumer"}, true}});
    return d;
}

YEB_TABLE(BstSkladnikiRec) {
    using R = BstSkladnikiRec;
    static const TableDef d("BstSkladniki", "BsS",
                            {C(R, BsS_Id), C(R, BsS_Kod, 5), C(R, BsS_Nazwa, 255), C(R, BsS_Opis, 2048),
                             C(R, BsS_Flaga)},
                            {Key{"Primary", {"BsS_Id"}, true}});
    return d;
}

YEB_TABLE(BstMagazynyRec) {
    using R = BstMagazynyRec;
    // Here the document leads the key, so its warehouses can be read by the BsM_BsNID prefix.
    static const TableDef d("BstMagazyny", "BsM", {C(R, BsM_BsNID), C(R, BsM_MagTyp), C(R, BsM_MagNumer)},
                            {Key{"Primary", {"BsM_BsNID", "BsM_MagTyp", "BsM_MagNumer"}, true}});
    return d;
}

YEB_TABLE(CRMWzorceRodzajeKntRec) {
    using R = CRMWzorceRodzajeKntRec;
    static const TableDef d("CRMWzorceRodzajeKnt", "CWR", {C(R, CWR_CWWId), C(R, CWR_RodzajId)},
                            {Key{"Primary", {"CWR_CWWId", "CWR_RodzajId"}, true}});
    return d;
}

YEB_TABLE(RezMagazynyRec) {
    using R = RezMagazynyRec;
    // Only the reservation's four parts are in the key. The Mag and Zrd parts are plain data, so
    // the same warehouse can appear under two ReM_RezLp values, and a new row needs a line number
    // not yet used in its reservation.
    static const TableDef d("RezMagazyny", "ReM",
                            {C(R, ReM_RezTyp), C(R, ReM_RezFirma), C(R, ReM_RezNumer), C(R, ReM_RezLp),
                             C(R, ReM_MagTyp), C(R, ReM_MagFirma), C(R, ReM_MagNumer), C(R, ReM_MagLp),
                             C(R, ReM_ZrdTyp), C(R, ReM_ZrdFirma), C(R, ReM_ZrdNumer), C(R, ReM_ZrdLp)},
                            {Key{"Primary", {"ReM_RezTyp", "ReM_RezFirma", "ReM_RezNumer", "ReM_RezLp"}, true}});
    return d;
}

#undef C

}  // namespace yeb::dict

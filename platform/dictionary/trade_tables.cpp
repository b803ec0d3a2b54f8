/*
 * Builds the column, key and identity definitions of the trade and warehouse tables and puts them
 * in the dictionary as the library loads. Each YEB_TABLE body is the def() of one record struct:
 * the first call constructs a function-local static TableDef, later calls return the same object,
 * and the registry keeps its address. Names in a key or given as identity must occur in the column
 * list, or the TableDef constructor throws; during loading that ends the process. The order of the
 * keys counts too, because they are looked up by index, with the primary key at 0.
 */
#include "platform/dictionary/trade_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// Takes the column name from the member's own name, so the two cannot drift apart. C(R,
// TrN_TrNSeria, 5) becomes db::col<&R::TrN_TrNSeria>("TrN_TrNSeria", 5); without a width,
// __VA_OPT__ drops the comma as well. R is the alias each body declares.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(TraNagRec) {
    using R = TraNagRec;
    // TrN_GIDNumer alone is the primary key, so it must be unique across document kinds, although
    // the identifier has three more parts. TrN_Rok and TrN_Miesiac are columns apart from
    // TrN_TrNRok and TrN_TrNMiesiac; only the latter pair takes part in KEYTRANSAKCJA, so changing
    // the former never affects uniqueness.
    static const TableDef d(
        "TraNag", "TrN",
        {C(R, TrN_GIDTyp),    C(R, TrN_GIDFirma), C(R, TrN_GIDNumer),   C(R, TrN_GIDLp),
         C(R, TrN_ZwrTyp),    C(R, TrN_ZwrFirma), C(R, TrN_ZwrNumer),   C(R, TrN_ZwrLp),
         C(R, TrN_SpiTyp),    C(R, TrN_SpiFirma), C(R, TrN_SpiNumer),   C(R, TrN_SpiLp),
         C(R, TrN_TrNTyp),    C(R, TrN_TrNRok),   C(R, TrN_TrNMiesiac), C(R, TrN_TrNSeria, 5),
         C(R, TrN_TrNNumer),  C(R, TrN_TrNLp),    C(R, TrN_Rok),        C(R, TrN_Miesiac),
         C(R, TrN_Dzien),     C(R, TrN_Data),     C(R, TrN_MagZTyp),    C(R, TrN_MagZFirma),
         C(R, TrN_MagZNumer), C(R, TrN_MagZLp),   C(R, TrN_MagDTyp),    C(R, TrN_MagDFirma),
         C(R, TrN_MagDNumer), C(R, TrN_MagDLp),   C(R, TrN_FrsID),      C(R, TrN_Znacznik),
         C(R, TrN_Aktywny)},
        {Key{"Primary", {"TrN_GIDNumer"}, true}, Key{"KEYTRANSAKCJA",
                                                     {"TrN_TrNTyp", "TrN_TrNRok", "TrN_TrNMiesiac",
                                                      "TrN_TrNSeria", "TrN_TrNNumer", "TrN_TrNLp"},
                                                     true}},
        "TrN_GIDNumer");
    return d;
}

YEB_TABLE(MagNagRec) {
    using R = MagNagRec;
    // KEYMAGAZYN starts with the warehouse number, so the same number block may occur once in each
    // warehouse: number 15 in warehouse 1 does not clash with number 15 in warehouse 2. The other
    // parts of the warehouse identifier are not in the key.
    static const TableDef d(
        "MagNag", "MaN",
        {C(R, MaN_GIDTyp), C(R, MaN_GIDFirma), C(R, MaN_GIDNumer), C(R, MaN_GIDLp),
         C(R, MaN_TrNTyp), C(R, MaN_TrNRok), C(R, MaN_TrNMiesiac), C(R, MaN_TrNSeria, 5),
         C(R, MaN_TrNNumer), C(R, MaN_TrNLp), C(R, MaN_Data), C(R, MaN_TrMTyp), C(R, MaN_TrMFirma),
         C(R, MaN_TrMNumer), C(R, MaN_TrMLp), C(R, MaN_FrsID), C(R, MaN_Aktywny)},
        {Key{"Primary", {"MaN_GIDNumer"}, true},
         Key{"KEYMAGAZYN",
             {"MaN_TrMNumer", "MaN_TrNTyp", "MaN_TrNRok", "MaN_TrNMiesiac", "MaN_TrNSeria",
              "MaN_TrNNumer", "MaN_TrNLp"},
             true}},
        "MaN_GIDNumer");
    return d;
}

YEB_TABLE(ImpNagRec) {
    using R = ImpNagRec;
    // KEYTRANSAKCJA covers all six columns of the number block, so two documents may share a
    // number as long as kind, year, month, series or the last part differs.
    static const TableDef d(
        "ImpNag", "ImN",
        {C(R, ImN_GIDTyp), C(R, ImN_GIDFirma), C(R, ImN_GIDNumer), C(R, ImN_GIDLp),
         C(R, ImN_ImNTyp), C(R, ImN_ImNRok), C(R, ImN_ImNMiesiac), C(R, ImN_ImNSeria, 5),
         C(R, ImN_ImNNumer), C(R, ImN_ImNLp), C(R, ImN_Data), C(R, ImN_Aktywny)},
        {Key{"Primary", {"ImN_GIDNumer"}, true}, Key{"KEYTRANSAKCJA",
                                                     {"ImN_ImNTyp", "ImN_ImNRok", "ImN_ImNMiesiac",
                                                      "ImN_ImNSeria", "ImN_ImNNumer", "ImN_ImNLp"},
                                                     true}},
        "ImN_GIDNumer");
    return d;
}

YEB_TABLE(SadNagRec) {
    using R = SadNagRec;
    // The layout matches ImpNag column for column under its own prefix; uniqueness of the number
    // block is again a matter of key 1.
    static const TableDef d(
        "SadNag", "SaN",
        {C(R, SaN_GIDTyp), C(R, SaN_GIDFirma), C(R, SaN_GIDNumer), C(R, SaN_GIDLp),
         C(R, SaN_SaNTyp), C(R, SaN_SaNRok), C(R, SaN_SaNMiesiac), C(R, SaN_SaNSeria, 5),
         C(R, SaN_SaNNumer), C(R, SaN_SaNLp), C(R, SaN_Data), C(R, SaN_Aktywny)},
        {Key{"Primary", {"SaN_GIDNumer"}, true}, Key{"KEYTRANSAKCJA",
                                                     {"SaN_SaNTyp", "SaN_SaNRok", "SaN_SaNMiesiac",
                                                      "SaN_SaNSeria", "SaN_SaNNumer", "SaN_SaNLp"},
                                                     true}},
        "SaN_GIDNumer");
    return d;
}

YEB_TABLE(ReklNagRec) {
    using R = ReklNagRec;
    // The identity is the sole key, so nothing in this definition stops two complaints from
    // carrying the same number.
    static const TableDef d("ReklNag", "ReN",
                            {C(R, ReN_Id), C(R, ReN_Typ), C(R, ReN_Rok), C(R, ReN_Miesiac),
                             C(R, ReN_Seria, 5), C(R, ReN_Numer), C(R, ReN_Lp), C(R, ReN_Aktywny)},
                            {Key{"Primary", {"ReN_Id"}, true}}, "ReN_Id");
    return d;
}

YEB_TABLE(WysylkiRec) {
    using R = WysylkiRec;
    // The kind follows the number here instead of leading the block as in TraNag. No key covers
    // the number, so a search by it has no key to use.
    static const TableDef d(
        "Wysylki", "WYS",
        {C(R, WYS_GIDTyp), C(R, WYS_GIDFirma), C(R, WYS_GIDNumer), C(R, WYS_GIDLp), C(R, WYS_Rok),
         C(R, WYS_Miesiac), C(R, WYS_Seria, 5), C(R, WYS_Numer), C(R, WYS_Typ), C(R, WYS_Aktywny)},
        {Key{"Primary", {"WYS_GIDNumer"}, true}}, "WYS_GIDNumer");
    return d;
}

YEB_TABLE(WysPaczkiRec) {
    using R = WysPaczkiRec;
    // A plain WPA_Id takes the place of the four-part identifier that Wysylki has; the number
    // columns keep the same order as there.
    static const TableDef d("WysPaczki", "WPA",
                            {C(R, WPA_Id), C(R, WPA_Rok), C(R, WPA_Miesiac), C(R, WPA_Seria, 5),
                             C(R, WPA_Numer), C(R, WPA_Typ), C(R, WPA_Aktywny)},
                            {Key{"Primary", {"WPA_Id"}, true}}, "WPA_Id");
    return d;
}

YEB_TABLE(IstNagRec) {
    using R = IstNagRec;
    // The two codes are text one character wide. The month is a 16-bit integer, unlike the
    // one-byte month of the other number blocks.
    static const TableDef d(
        "IstNag", "ISN",
        {C(R, ISN_GIDTyp), C(R, ISN_GIDFirma), C(R, ISN_GIDNumer), C(R, ISN_GIDLp),
         C(R, ISN_Rodzaj, 1), C(R, ISN_Kierunek, 1), C(R, ISN_Rok), C(R, ISN_Miesiac),
         C(R, ISN_Numer), C(R, ISN_Korekta), C(R, ISN_Aktywny)},
        {Key{"Primary", {"ISN_GIDNumer"}, true}}, "ISN_GIDNumer");
    return d;
}

YEB_TABLE(UmlNagRec) {
    using R = UmlNagRec;
    // KEYNUMER leaves out kind, month and ULN_ULNLp, so numbers must be unique within a year and
    // series: number 7 of series A cannot be used in both March and April of one year.
    static const TableDef d("UmlNag", "ULN",
                            {C(R, ULN_Id), C(R, ULN_ULNTyp), C(R, ULN_ULNRok), C(R, ULN_ULNMiesiac),
                             C(R, ULN_ULNSeria, 5), C(R, ULN_ULNNumer), C(R, ULN_ULNLp),
                             C(R, ULN_Data), C(R, ULN_Aktywny)},
                            {Key{"Primary", {"ULN_Id"}, true},
                             Key{"KEYNUMER", {"ULN_ULNRok", "ULN_ULNSeria", "ULN_ULNNumer"}, true}},
                            "ULN_Id");
    return d;
}

YEB_TABLE(ImtNagRec) {
    using R = ImtNagRec;
    // There is no month column; year, series and number make up the whole number, and KEYNUMER
    // keeps it unique.
    static const TableDef d("ImtNag", "ITN",
                            {C(R, ITN_Id), C(R, ITN_Rok), C(R, ITN_Seria, 5), C(R, ITN_Numer),
                             C(R, ITN_CzasWystawienia), C(R, ITN_Aktywny)},
                            {Key{"Primary", {"ITN_Id"}, true},
                             Key{"KEYNUMER", {"ITN_Rok", "ITN_Seria", "ITN_Numer"}, true}},
                            "ITN_Id");
    return d;
}

YEB_TABLE(TrasElemRec) {
    using R = TrasElemRec;
    static const TableDef d("TrasElem", "Trs",
                            {C(R, Trs_GIDTyp), C(R, Trs_GIDFirma), C(R, Trs_GIDNumer), C(R, Trs_GIDLp),
                             C(R, Trs_SubGIDLp), C(R, Trs_MagTyp), C(R, Trs_MagFirma), C(R, Trs_MagNumer),
                             C(R, Trs_MAGLp)},
                            {Key{"Primary", {"Trs_GIDTyp", "Trs_GIDFirma", "Trs_GIDNumer", "Trs_GIDLp", "Trs_SubGIDLp"},
                                 true}});
    return d;
}

YEB_TABLE(RezerwacjeRec) {
    using R = RezerwacjeRec;
    // The decimal columns call db::dec_col directly because C wraps only db::col. Precision 15
    // with scale 4 leaves 11 digits before the point, so the largest quantity is 99999999999.9999.
    static const TableDef d("Rezerwacje", "Rez",
                            {C(R, Rez_GIDTyp), C(R, Rez_GIDFirma), C(R, Rez_GIDNumer),
                             C(R, Rez_GIDLp), C(R, Rez_ZrdTyp), C(R, Rez_Rodzaj), C(R, Rez_FrsID),
                             C(R, Rez_ZrdFirma), C(R, Rez_ZrdNumer), C(R, Rez_ZrdLp), C(R, Rez_TwrNumer),
                             C(R, Rez_MagNumer), db::dec_col<&R::Rez_Ilosc, 15, 4>("Rez_Ilosc"),
                             db::dec_col<&R::Rez_Zrealizowano, 15, 4>("Rez_Zrealizowano")},
                            {Key{"Primary", {"Rez_GIDNumer"}, true}}, "Rez_GIDNumer");
    return d;
}
#undef C

}  // namespace yeb::dict

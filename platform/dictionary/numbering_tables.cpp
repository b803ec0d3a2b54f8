/*
 * Describes the free-number intervals and the document series as table definitions. Each body
 * fills a static TableDef once, on first use, and hands out a reference to it.
 */
#include "platform/dictionary/numbering_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(WolneRec) {
    using R = WolneRec;
    // The key takes WOL_Miesiac before WOL_MagNumer, while the column list has them the other way
    // round. Reordering the key would change the order in which rows are read.
    static const TableDef d(
        "Wolne", "WOL",
        {C(R, WOL_GIDFirma), C(R, WOL_Typ), C(R, WOL_Rok), C(R, WOL_MagNumer), C(R, WOL_Miesiac),
         C(R, WOL_Seria, 10), C(R, WOL_DataOd), C(R, WOL_DataDo), C(R, WOL_NumerOd), C(R, WOL_NumerDo)},
        {Key{"WOL_PRIMARY",
             {"WOL_GIDFirma", "WOL_Typ", "WOL_Rok", "WOL_Miesiac", "WOL_MagNumer", "WOL_Seria", "WOL_DataOd",
              "WOL_NumerOd"},
             true}});
    return d;
}

YEB_TABLE(SerieRec) {
    using R = SerieRec;
    // Both keys are unique, so two series cannot share a name.
    static const TableDef d("Serie", "Ser", {C(R, Ser_GIDNumer), C(R, Ser_Nazwa, 10), C(R, Ser_Offline), C(R, Ser_Zwrot, 5),
                             C(R, Ser_RejestrZakupu, 5), C(R, Ser_RejestrSprzedazy, 5), C(R, Ser_Korekta)},
                            {Key{"Primary", {"Ser_GIDNumer"}, true}, Key{"Nazwa", {"Ser_Nazwa"}, true}},
                            "Ser_GIDNumer");
    return d;
}

#undef C

}  // namespace yeb::dict

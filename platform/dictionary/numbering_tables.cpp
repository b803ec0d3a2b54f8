#include "platform/dictionary/numbering_tables.hpp"

namespace yeb::dict {

using db::col;
using db::Key;
using db::TableDef;

#define C(R, m, ...) col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

const TableDef& WolneRec::def() {
    using R = WolneRec;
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

const TableDef& SerieRec::def() {
    using R = SerieRec;
    static const TableDef d("Serie", "Ser", {C(R, Ser_GIDNumer), C(R, Ser_Nazwa, 10), C(R, Ser_Offline)},
                            {Key{"Primary", {"Ser_GIDNumer"}, true}, Key{"Nazwa", {"Ser_Nazwa"}, true}},
                            "Ser_GIDNumer");
    return d;
}

}  // namespace yeb::dict

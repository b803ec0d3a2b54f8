/*
 * Describes the goods and warehouse tables to the database layer: each block ties record members
 * to column names, gives text columns a width and declares the keys. A definition is a
 * function-local static, built at the first call and returned by reference after that. Keys are
 * numbered from 0 by their place in the list, so putting a new one in front would shift the
 * numbers the header gives.
 */
#include "platform/dictionary/goods_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(TwrKartyRec) {
    using R = TwrKartyRec;
    static const TableDef d("TwrKarty", "Twr", {C(R, Twr_GIDNumer), C(R, Twr_Oddzialowy), C(R, Twr_Typ)},
                            {Key{"Primary", {"Twr_GIDNumer"}, true}});
    return d;
}

YEB_TABLE(MagazynyRec) {
    using R = MagazynyRec;
    static const TableDef d("Magazyny", "MAG",
                            {C(R, MAG_GIDTyp), C(R, MAG_GIDFirma), C(R, MAG_GIDNumer), C(R, MAG_GIDLp),
                             C(R, MAG_Wewnetrzny), C(R, MAG_Offline), C(R, MAG_Kod, 10), C(R, MAG_Nazwa, 30),
                             C(R, MAG_Zablokowany)},
                            {Key{"Primary", {"MAG_GIDTyp", "MAG_GIDFirma", "MAG_GIDNumer", "MAG_GIDLp"}, true}});
    return d;
}

YEB_TABLE(TwrZasobyRec) {
    using R = TwrZasobyRec;
    // KeyTowar ends in the day, so the deliveries that add up to a stock stand together by item
    // and warehouse, in date order. It is not unique, since several deliveries can fall on one
    // day.
    static const TableDef d("TwrZasoby", "TwZ",
                            {C(R, TwZ_Id), C(R, TwZ_TwrNumer), C(R, TwZ_MagNumer), C(R, TwZ_Data),
                             db::dec_col<&R::TwZ_Ilosc, 15, 4>("TwZ_Ilosc")},
                            {Key{"Primary", {"TwZ_Id"}, true},
                             Key{"KeyTowar", {"TwZ_TwrNumer", "TwZ_MagNumer", "TwZ_Data"}, false}},
                            "TwZ_Id");
    return d;
}

YEB_TABLE(TwrAtrybutyRec) {
    using R = TwrAtrybutyRec;
    static const TableDef d("TwrAtrybuty", "TwX",
                            {C(R, TwX_GIDTyp), C(R, TwX_GIDFirma), C(R, TwX_GIDNumer), C(R, TwX_GIDLp),
                             C(R, TwX_Nazwa, 20), C(R, TwX_Flaga), C(R, TwX_Atrybut)},
                            {Key{"Primary", {"TwX_GIDTyp", "TwX_GIDFirma", "TwX_GIDNumer", "TwX_GIDLp"}, true},
                             Key{"KeyNazwy", {"TwX_GIDTyp", "TwX_GIDFirma", "TwX_Nazwa", "TwX_GIDLp", "TwX_Atrybut"}, true},
                             Key{"KeyAtrybut", {"TwX_GIDTyp", "TwX_GIDFirma", "TwX_Atrybut", "TwX_Nazwa"}, false}});
    return d;
}

YEB_TABLE(TwrCenyNagRec) {
    using R = TwrCenyNagRec;
    static const TableDef d("TwrCenyNag", "TCN",
                            {C(R, TCN_Id), C(R, TCN_Kod, 40), C(R, TCN_Aktywny)},
                            {Key{"Primary", {"TCN_Id"}, true}}, "TCN_Id");
    return d;
}

YEB_TABLE(TwrCenyRec) {
    using R = TwrCenyRec;
    static const TableDef d("TwrCeny", "TWC", {C(R, TWC_Id), C(R, TWC_Aktywny)},
                            {Key{"Primary", {"TWC_Id"}, true}}, "TWC_Id");
    return d;
}
#undef C

}  // namespace yeb::dict

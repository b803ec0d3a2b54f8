#include "platform/dictionary/dictionaries_tables.hpp"

namespace yeb::dict {

using db::col;
using db::Key;
using db::TableDef;

#define C(R, m, ...) col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

const TableDef& WalElemRec::def() {
    using R = WalElemRec;
    static const TableDef d("WalElem", "WaE",
                            {C(R, WaE_Symbol, 3), C(R, WaE_KursTS), C(R, WaE_Lp), C(R, WaE_KursM),
                             C(R, WaE_KursL), C(R, WaE_Opis, 255)},
                            {Key{"Primary", {"WaE_Symbol", "WaE_Lp", "WaE_KursTS"}, true}});
    return d;
}

const TableDef& WalNagRec::def() {
    using R = WalNagRec;
    static const TableDef d("WalNag", "WaN", {C(R, WaN_Symbol, 3)}, {Key{"Primary", {"WaN_Symbol"}, true}});
    return d;
}

const TableDef& ZamNagRec::def() {
    using R = ZamNagRec;
    static const TableDef d("ZamNag", "ZaN",
                            {C(R, ZaN_GIDNumer), C(R, ZaN_KursTryb), C(R, ZaN_KursNr), C(R, ZaN_KursData)},
                            {Key{"Primary", {"ZaN_GIDNumer"}, true}});
    return d;
}

const TableDef& ZamElemRec::def() {
    using R = ZamElemRec;
    static const TableDef d("ZamElem", "ZaE",
                            {C(R, ZaE_GIDNumer), C(R, ZaE_GIDLp), C(R, ZaE_Waluta, 3), C(R, ZaE_StawkaPod),
                             C(R, ZaE_FlagaVat)},
                            {Key{"Primary", {"ZaE_GIDNumer", "ZaE_GIDLp"}, true}});
    return d;
}

const TableDef& ZamVatRec::def() {
    using R = ZamVatRec;
    static const TableDef d("ZamVat", "ZaV",
                            {C(R, ZaV_GIDNumer), C(R, ZaV_StawkaPod), C(R, ZaV_FlagaVat), C(R, ZaV_Waluta, 3),
                             C(R, ZaV_KursM), C(R, ZaV_KursL)},
                            {Key{"Primary", {"ZaV_GIDNumer", "ZaV_StawkaPod", "ZaV_FlagaVat", "ZaV_Waluta"}, true}});
    return d;
}

}  // namespace yeb::dict

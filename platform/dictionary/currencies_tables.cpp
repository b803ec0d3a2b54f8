/*
 * Describes the currency table and the table of its exchange rates, which refers to a currency by
 * the same symbol of length 3.
 */
#include "platform/dictionary/currencies_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(WalNagRec) {
    using R = WalNagRec;
    static const TableDef d("WalNag", "WaN", {C(R, WaN_Symbol, 3)}, {Key{"Primary", {"WaN_Symbol"}, true}});
    return d;
}

YEB_TABLE(WalElemRec) {
    using R = WalElemRec;
    // With the time last in the key, the rates of one symbol and WaE_Lp lie together in order of
    // time. DECIMAL(7,2) leaves five digits before the point, so WaE_KursL reaches 99999.99.
    static const TableDef d("WalElem", "WaE",
                            {C(R, WaE_Symbol, 3), C(R, WaE_KursTS), C(R, WaE_Lp), C(R, WaE_KursM),
                             db::dec_col<&R::WaE_KursL, 7, 2>("WaE_KursL"), C(R, WaE_Opis, 255)},
                            {Key{"Primary", {"WaE_Symbol", "WaE_Lp", "WaE_KursTS"}, true}});
    return d;
}

#undef C

}  // namespace yeb::dict

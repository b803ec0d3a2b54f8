#include "platform/dictionary/docdefs_tables.hpp"

namespace yeb::dict {

using db::col;
using db::Key;
using db::TableDef;

#define C(R, m, ...) col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

const TableDef& KivraKonfigRec::def() {
    using R = KivraKonfigRec;
    static const TableDef d("KivraKonfig", "KvK",
                            {C(R, KvK_KivraId), C(R, KvK_Typ), C(R, KvK_TwGNumer), C(R, KvK_MagZamNumer)},
                            {Key{"Primary", {"KvK_KivraId"}, true}});
    return d;
}

const TableDef& KivraLogRec::def() {
    using R = KivraLogRec;
    static const TableDef d("KivraLog", "KvL", {C(R, KvL_KvkID), C(R, KvL_ObiTyp), C(R, KvL_ObiNumer)},
                            {Key{"Primary", {"KvL_KvkID", "KvL_ObiTyp", "KvL_ObiNumer"}, true}});
    return d;
}

const TableDef& TwrKartyRec::def() {
    using R = TwrKartyRec;
    static const TableDef d("TwrKarty", "Twr", {C(R, Twr_GIDNumer), C(R, Twr_Oddzialowy)},
                            {Key{"Primary", {"Twr_GIDNumer"}, true}});
    return d;
}

const TableDef& MagazynyRec::def() {
    using R = MagazynyRec;
    static const TableDef d("Magazyny", "MAG",
                            {C(R, MAG_GIDTyp), C(R, MAG_GIDFirma), C(R, MAG_GIDNumer), C(R, MAG_GIDLp),
                             C(R, MAG_Wewnetrzny), C(R, MAG_Offline)},
                            {Key{"Primary", {"MAG_GIDTyp", "MAG_GIDFirma", "MAG_GIDNumer", "MAG_GIDLp"}, true}});
    return d;
}

}  // namespace yeb::dict

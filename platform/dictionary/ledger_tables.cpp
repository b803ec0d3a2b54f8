#include "platform/dictionary/ledger_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(KontaRec) {
    using R = KontaRec;
    static const TableDef d("Konta", "KKS",
                            {C(R, KKS_GIDNumer), C(R, KKS_Konto, 30), C(R, KKS_OkresId), C(R, KKS_Nazwa, 60),
                             C(R, KKS_Rodzaj), C(R, KKS_Ksiegowe), C(R, KKS_Analityka)},
                            {Key{"Primary", {"KKS_GIDNumer"}, true},
                             Key{"KeyKontoFirma", {"KKS_Konto", "KKS_OkresId"}, true}},
                            "KKS_GIDNumer");
    return d;
}

YEB_TABLE(KntKartyRec) {
    using R = KntKartyRec;
    static const TableDef d("KntKarty", "Knt", {C(R, Knt_GIDNumer), C(R, Knt_Akronim, 20), C(R, Knt_Nazwa1, 50)},
                            {Key{"Primary", {"Knt_GIDNumer"}, true}, Key{"Akronim", {"Knt_Akronim"}, false}});
    return d;
}

#undef C

}  // namespace yeb::dict

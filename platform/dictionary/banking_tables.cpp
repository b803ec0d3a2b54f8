/*
 * Ties the bank register and contractor account records to their tables, with text widths and
 * keys. Each definition is a static built on first use.
 */
#include "platform/dictionary/banking_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(RejestryRec) {
    using R = RejestryRec;
    // The header numbers keys by their place in this list, so reordering them would change which
    // key a number means.
    static const TableDef d("Rejestry", "Kar",
                            {C(R, Kar_GIDNumer), C(R, Kar_Seria, 5), C(R, Kar_Nazwa, 40), C(R, Kar_IdentKontr)},
                            {Key{"Primary", {"Kar_GIDNumer"}, true}, Key{"Seria", {"Kar_Seria"}, false}});
    return d;
}

YEB_TABLE(KntRejestrRec) {
    using R = KntRejestrRec;
    // The primary key is KRj_Id alone, so archived and current rows for the same contractor and
    // register can stand side by side.
    static const TableDef d("KntRejestr", "KRj",
                            {C(R, KRj_Id), C(R, KRj_ObiTyp), C(R, KRj_ObiNumer), C(R, KRj_KarNumer),
                             C(R, KRj_TypRejestru), C(R, KRj_NrRachunku, 50), C(R, KRj_CzasArchiwizacji)},
                            {Key{"Primary", {"KRj_Id"}, true},
                             Key{"Obiekt", {"KRj_ObiTyp", "KRj_ObiNumer", "KRj_KarNumer"}, false}},
                            "KRj_Id");
    return d;
}

#undef C

}  // namespace yeb::dict

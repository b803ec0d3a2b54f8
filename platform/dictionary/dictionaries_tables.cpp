/*
 * Defines the tables of typed names, of values attached to those names, of category dictionaries
 * and of contractor attributes. NazRelacje points back to a Nazwy entry by its type and line, the
 * same pair that forms the Nazwy primary key. The two tables keyed by a single ID also name that
 * column after their keys; the others do not.
 */
#include "platform/dictionary/dictionaries_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(NazwyRec) {
    using R = NazwyRec;
    // Company and number are stored but stay out of both keys, so type and line must identify a
    // row by themselves. A name has to be unique within its type only: the same text may appear
    // under types 1 and 2, but not twice under 1.
    static const TableDef d("Nazwy", "Naz",
                            {C(R, Naz_GIDTyp), C(R, Naz_GIDFirma), C(R, Naz_GIDNumer), C(R, Naz_GIDLp),
                             C(R, Naz_Nazwa, 250), C(R, Naz_Status, 30), C(R, Naz_Opis, 60)},
                            {Key{"Primary", {"Naz_GIDTyp", "Naz_GIDLp"}, true},
                             Key{"Nazwa", {"Naz_GIDTyp", "Naz_Nazwa"}, true}});
    return d;
}

YEB_TABLE(NazRelacjeRec) {
    using R = NazRelacjeRec;
    // One value per name and related object: a second value for the same pair breaks the key and
    // has to replace the first.
    static const TableDef d("NazRelacje", "NaR",
                            {C(R, NaR_NazTyp), C(R, NaR_NazLp), C(R, NaR_ObiTyp), C(R, NaR_ObiNumer),
                             C(R, NaR_WartoscS, 255)},
                            {Key{"Primary", {"NaR_NazTyp", "NaR_NazLp", "NaR_ObiTyp", "NaR_ObiNumer"}, true}});
    return d;
}

// Fixes the precision of the four numeric value columns in one place: 15 digits with 4 after the
// point, so at most 99999999999.9999.
#define N4(R, m) db::dec_col<&R::m, 15, 4>(#m)

YEB_TABLE(SlownikiRec) {
    using R = SlownikiRec;
    // Kategoria is not unique, so one category may hold the same SLW_WartoscS twice; code that
    // needs a single entry has to go by SLW_ID.
    static const TableDef d("Slowniki", "SLW",
                            {C(R, SLW_ID), C(R, SLW_Predefiniowany), C(R, SLW_Kategoria, 40), C(R, SLW_WartoscS, 255),
                             C(R, SLW_WartoscS1, 512), C(R, SLW_WartoscS2, 512), C(R, SLW_WartoscS3, 512),
                             N4(R, SLW_WartoscN1), N4(R, SLW_WartoscN2), N4(R, SLW_WartoscN3), N4(R, SLW_WartoscN4),
                             C(R, SLW_WartoscL1), C(R, SLW_WartoscL2), C(R, SLW_Kod, 30), C(R, SLW_Aktywny),
                             C(R, SLW_Domyslny), C(R, SLW_WartoscL3), C(R, SLW_Flaga1), C(R, SLW_SLSId),
                             C(R, SLW_CzasModyfikacji), C(R, SLW_Flaga2)},
                            {Key{"Primary", {"SLW_ID"}, true}, Key{"Kategoria", {"SLW_Kategoria", "SLW_WartoscS"}, false}},
                            "SLW_ID");
    return d;
}

#undef N4

YEB_TABLE(SlownikiStrukturaRec) {
    using R = SlownikiStrukturaRec;
    static const TableDef d("SlownikiStruktura", "SLS", {C(R, SLS_ID), C(R, SLS_Nazwa, 40), C(R, SLS_Predefiniowany)},
                            {Key{"Primary", {"SLS_ID"}, true}}, "SLS_ID");
    return d;
}

YEB_TABLE(KntAtrybutyRec) {
    using R = KntAtrybutyRec;
    // The two secondary keys hold the same columns in opposite order: KeyNazwy finds a name across
    // classes, KeyAtrybut lists one class by name. Neither is unique, so a search may return
    // several rows.
    static const TableDef d("KntAtrybuty", "KnX",
                            {C(R, KnX_GIDTyp), C(R, KnX_GIDFirma), C(R, KnX_GIDNumer), C(R, KnX_GIDLp),
                             C(R, KnX_Nazwa, 20), C(R, KnX_Flaga), C(R, KnX_Klasa)},
                            {Key{"Primary", {"KnX_GIDTyp", "KnX_GIDFirma", "KnX_GIDNumer", "KnX_GIDLp"}, true},
                             Key{"KeyNazwy", {"KnX_Nazwa", "KnX_Klasa"}, false},
                             Key{"KeyAtrybut", {"KnX_Klasa", "KnX_Nazwa"}, false}});
    return d;
}

#undef C

}  // namespace yeb::dict

/*
 * Builds the table definitions for four configuration records: their columns with text lengths,
 * and one unique primary key each. A definition is built on the first def() call and the same
 * object is returned from then on. Column names come from the member names, while the keys repeat
 * them as strings, so renaming a member means changing both spellings together.
 */
#include "platform/dictionary/configuration_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// __VA_OPT__ adds the comma only when a length follows: C(R, Kon_Lp) passes just "Kon_Lp", while
// C(R, Kon_Opis, 255) passes "Kon_Opis" and 255.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

YEB_TABLE(KonfigRec) {
    using R = KonfigRec;
    static const TableDef d("Konfig", "Kon",
                            {C(R, Kon_Numer), C(R, Kon_Lp), C(R, Kon_System), C(R, Kon_Status),
                             C(R, Kon_Wartosc, 512), C(R, Kon_Opis, 255)},
                            {Key{"Primary", {"Kon_Numer", "Kon_Lp"}, true}});
    return d;
}

YEB_TABLE(StaKonfigRec) {
    using R = StaKonfigRec;
    // StK_Lp stands before StK_Numer in the key, the reverse of Konfig, so the workstation and
    // StK_Numer alone do not form a key prefix.
    static const TableDef d("StaKonfig", "StK",
                            {C(R, StK_StaTyp), C(R, StK_StaFirma), C(R, StK_StaNumer), C(R, StK_Lp),
                             C(R, StK_Numer), C(R, StK_Wartosc, 512), C(R, StK_System)},
                            {Key{"Primary", {"StK_StaTyp", "StK_StaFirma", "StK_StaNumer", "StK_Lp", "StK_Numer"}, true}});
    return d;
}

YEB_TABLE(OkresyRec) {
    using R = OkresyRec;
    static const TableDef d("Okresy", "OKR",
                            {C(R, OKR_Poczatek), C(R, OKR_Koniec), C(R, OKR_Opis, 40), C(R, OKR_Zamkniety)},
                            {Key{"Primary", {"OKR_Poczatek"}, true}});
    return d;
}

YEB_TABLE(UstawieniaListRec) {
    using R = UstawieniaListRec;
    static const TableDef d("UstawieniaList", "ULT",
                            {C(R, ULT_Procedura), C(R, ULT_IDKontrolki), C(R, ULT_IDOperatora), C(R, ULT_Aktywna),
                             C(R, ULT_WysWierszy), C(R, ULT_Czcionka, 99), C(R, ULT_RozmiarCzcionki),
                             C(R, ULT_Kolor1), C(R, ULT_Kolor2)},
                            {Key{"Primary", {"ULT_Procedura", "ULT_IDKontrolki", "ULT_IDOperatora"}, true}});
    return d;
}

#undef C

}  // namespace yeb::dict

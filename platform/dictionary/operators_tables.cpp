/*
 * Describes the tables around operators: cards, prohibitions, database logins, permitted
 * applications and employee cards. Each definition ties record members to columns by member
 * pointer, then adds the keys. It is created on the first call and shared by later callers, so it
 * has to stay constant. Where a column name follows the key list, it names the number assigned on
 * insert.
 */
#include "platform/dictionary/operators_tables.hpp"

#include "platform/dictionary/tables.hpp"

namespace yeb::dict {

using db::Key;
using db::TableDef;

// __VA_OPT__ emits the comma only when a length is given, so C(R, Ope_Jezyk) passes just the name
// and C(R, Ope_Ident, 8) passes the name and 8.
#define C(R, m, ...) db::col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)
// Precision and scale are template arguments and so must be compile-time constants: D(R,
// Ope_UstDec5a, 5, 2) describes a DECIMAL(5,2) column.
#define D(R, m, p, s) db::dec_col<&R::m, p, s>(#m)

YEB_TABLE(OpeKartyRec) {
    using R = OpeKartyRec;
    // Key strings must match the stringized member names exactly, which is why KeySid says
    // OPE_NTSid with the capital prefix the member has. Keys are numbered by position, so a new
    // one belongs at the end, or the existing numbers shift.
    static const TableDef d(
        "OpeKarty", "Ope",
        {C(R, Ope_GIDTyp), C(R, Ope_GIDFirma), C(R, Ope_GIDNumer), C(R, Ope_GIDLp), C(R, Ope_StaTyp),
         C(R, Ope_StaFirma), C(R, Ope_StaNumer), C(R, Ope_StaLp), C(R, Ope_Ident, 8), C(R, Ope_Nazwisko, 30),
         C(R, Ope_Haslo, 64), C(R, Ope_Klucz, 2), C(R, Ope_HasloBazy, 160), C(R, Ope_Administrator),
         C(R, Ope_UstLong), C(R, Ope_UstByte1), C(R, Ope_UstByte2), C(R, Ope_UstByte3), D(R, Ope_UstDec15, 15, 2),
         D(R, Ope_UstDec5a, 5, 2), C(R, Ope_UstByte4), C(R, Ope_UstByte5), C(R, Ope_ZnacznikKarty),
         C(R, Ope_Zablokowane), C(R, Ope_TylkoNT), C(R, Ope_NTKonto, 255), C(R, OPE_NTSid, 255),
         C(R, Ope_PracaTerminalowa), C(R, Ope_PulpitOperatora), C(R, Ope_SSOLogin, 255),
         C(R, Ope_SSOToken, 1023), C(R, Ope_UstByte6), D(R, Ope_UstDec5b, 5, 2), C(R, Ope_UstByte7),
         C(R, Ope_DataHasla), C(R, Ope_BezZmianyHasla), C(R, Ope_Jezyk),
         C(R, Ope_DrukarkaSerwerowa, 100), C(R, Ope_DrukujPrzezSerwer), C(R, Ope_InfoOmnibazZgoda),
         C(R, Ope_InfoOmnibazOgladanie), C(R, Ope_InfoWazneZgoda), C(R, Ope_InfoWazneOgladanie)},
        {Key{"Primary", {"Ope_GIDNumer"}, true}, Key{"KeyIdent", {"Ope_Ident"}, true},
         // The NT-integrated login looks cards up by the account's identifier; one
         // identifier may be bound to several cards.
         Key{"KeySid", {"OPE_NTSid"}, false}},
        "Ope_GIDNumer");
    return d;
}

YEB_TABLE(OpeZakazyRec) {
    using R = OpeZakazyRec;
    // The unique key joins the four operator columns with Opz_ProcId, so an operator has at most
    // one row per Opz_ProcId value.
    static const TableDef d("OpeZakazy", "OPZ",
                            {C(R, Opz_OpeTyp), C(R, Opz_OpeFirma), C(R, Opz_OpeNumer), C(R, Opz_OpeLp),
                             C(R, Opz_ProcId), C(R, Opz_Zakazy), C(R, Opz_ZakazyAtr), C(R, Opz_Dostep)},
                            {Key{"Primary", {"Opz_OpeTyp", "Opz_OpeFirma", "Opz_OpeNumer", "Opz_OpeLp", "Opz_ProcId"}, true}});
    return d;
}

YEB_TABLE(LoginyRec) {
    using R = LoginyRec;
    // Lgn_Haslo is the one string column here declared without a length; it carries raw bytes, not
    // text. A login name is unique only within its Lgn_Typ.
    static const TableDef d("Loginy", "Lgn", {C(R, Lgn_Typ), C(R, Lgn_Login, 128), C(R, Lgn_Haslo)},
                            {Key{"Primary", {"Lgn_Typ", "Lgn_Login"}, true}});
    return d;
}

YEB_TABLE(KntAplikacjeRec) {
    using R = KntAplikacjeRec;
    // Only KAp_Id is unique, so this definition does not stop the same object and application from
    // being paired twice.
    static const TableDef d("KntAplikacje", "KAp",
                            {C(R, KAp_Id), C(R, KAp_KntTyp), C(R, KAp_KntFirma), C(R, KAp_KntNumer),
                             C(R, KAp_Opis, 255), C(R, KAp_OpeNumer), C(R, KAp_AplTyp), C(R, KAp_AplFirma),
                             C(R, KAp_AplNumer), C(R, KAp_AplLp)},
                            {Key{"Primary", {"KAp_Id"}, true}}, "KAp_Id");
    return d;
}

YEB_TABLE(PrcKartyRec) {
    using R = PrcKartyRec;
    static const TableDef d("PrcKarty", "Prc",
                            {C(R, Prc_GIDTyp), C(R, Prc_GIDFirma), C(R, Prc_GIDNumer), C(R, Prc_GIDLp),
                             C(R, Prc_Akronim, 20)},
                            {Key{"Primary", {"Prc_GIDNumer"}, true}}, "Prc_GIDNumer");
    return d;
}

#undef C
#undef D

}  // namespace yeb::dict

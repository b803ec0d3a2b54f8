// Operators: their cards, their prohibitions, the database logins, the applications an
// operator may use and the employee cards the operators stand on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/table.hpp"
#include "platform/num/decimal.hpp"

namespace yeb::dict {

// OpeKarty: operator cards. Keys: 0 primary (Ope_GIDNumer, assigned on insert), 1 Ope_Ident.
struct OpeKartyRec {
    std::int16_t Ope_GIDTyp = 0;
    std::int32_t Ope_GIDFirma = 0;
    std::int32_t Ope_GIDNumer = 0;
    std::int16_t Ope_GIDLp = 0;
    std::int16_t Ope_StaTyp = 0;
    std::int32_t Ope_StaFirma = 0;
    std::int32_t Ope_StaNumer = 0;
    std::int16_t Ope_StaLp = 0;
    std::string Ope_Ident;
    std::string Ope_Nazwisko;
    std::string Ope_Haslo;
    std::string Ope_Klucz;
    std::string Ope_HasloBazy;
    std::uint8_t Ope_Administrator = 0;
    // The operator settings block, copied unchanged into the configuration group at
    // log-in; the modules that read it give it its meaning. In the card's order.
    std::int32_t Ope_UstLong = 0;
    std::uint8_t Ope_UstByte1 = 0;
    std::uint8_t Ope_UstByte2 = 0;
    std::uint8_t Ope_UstByte3 = 0;
    num::Decimal Ope_UstDec15;  // DECIMAL(15,2)
    num::Decimal Ope_UstDec5a;  // DECIMAL(5,2)
    std::uint8_t Ope_UstByte4 = 0;
    std::uint8_t Ope_UstByte5 = 0;
    std::uint8_t Ope_ZnacznikKarty = 0;  // the block's byte before the single-sign-on columns
    std::int16_t Ope_Zablokowane = 0;
    std::uint8_t Ope_TylkoNT = 0;
    std::string Ope_NTKonto;
    std::string OPE_NTSid;
    std::uint8_t Ope_PracaTerminalowa = 0;
    std::uint8_t Ope_PulpitOperatora = 0;
    std::string Ope_SSOLogin;
    std::string Ope_SSOToken;
    std::uint8_t Ope_UstByte6 = 0;
    num::Decimal Ope_UstDec5b;  // DECIMAL(5,2)
    std::uint8_t Ope_UstByte7 = 0;
    std::int32_t Ope_DataHasla = 0;
    std::uint8_t Ope_BezZmianyHasla = 0;
    std::int32_t Ope_Jezyk = 0;
    std::string Ope_DrukarkaSerwerowa;         // default printer for printing through the server
    std::uint8_t Ope_DrukujPrzezSerwer = 0;  // print through the server by default
    // The product-news panel, per tab: when the operator consented (0 = no consent) and
    // last looked, each a time stamp.
    std::int32_t Ope_InfoOmnibazZgoda = 0;
    std::int32_t Ope_InfoOmnibazOgladanie = 0;
    std::int32_t Ope_InfoWazneZgoda = 0;
    std::int32_t Ope_InfoWazneOgladanie = 0;
    static const db::TableDef& def();
};

struct OpeZakazyRec {
    std::int16_t Opz_OpeTyp = 0;
    std::int32_t Opz_OpeFirma = 0;
    std::int32_t Opz_OpeNumer = 0;
    std::int16_t Opz_OpeLp = 0;
    std::int32_t Opz_ProcId = 0;
    std::uint8_t Opz_Zakazy = 0;
    std::int16_t Opz_ZakazyAtr = 0;
    std::int16_t Opz_Dostep = 0;
    static const db::TableDef& def();
};

// Loginy: database logins; Lgn_Haslo holds the enciphered password as raw bytes.
struct LoginyRec {
    std::int32_t Lgn_Typ = 0;
    std::string Lgn_Login;
    std::string Lgn_Haslo;
    static const db::TableDef& def();
};

// KntAplikacje: the applications an object (an operator) may use. Key 0 primary (KAp_Id,
// assigned on insert).
struct KntAplikacjeRec {
    std::int32_t KAp_Id = 0;
    std::int16_t KAp_KntTyp = 0;
    std::int32_t KAp_KntFirma = 0;
    std::int32_t KAp_KntNumer = 0;
    std::string KAp_Opis;
    std::int32_t KAp_OpeNumer = 0;
    std::int16_t KAp_AplTyp = 0;
    std::int32_t KAp_AplFirma = 0;
    std::int32_t KAp_AplNumer = 0;
    std::int16_t KAp_AplLp = 0;
    static const db::TableDef& def();
};

// PrcKarty: employee cards. Key 0 primary (Prc_GIDNumer, assigned on insert).
struct PrcKartyRec {
    std::int16_t Prc_GIDTyp = 0;
    std::int32_t Prc_GIDFirma = 0;
    std::int32_t Prc_GIDNumer = 0;
    std::int16_t Prc_GIDLp = 0;
    std::string Prc_Akronim;
    static const db::TableDef& def();
};

}  // namespace yeb::dict

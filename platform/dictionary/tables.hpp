// The data dictionary: each table of the company database once, as a record struct (the
// buffer the procedures fill and read) and its definition (columns with the table's
// prefix, types, keys). DDL, reads and writes all come from these definitions.
// Text widths are the characters a column keeps (a CSTRING(n) keeps n - 1).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/db/connection.hpp"
#include "platform/db/table.hpp"

namespace yeb::dict {

// Sesje: one row per running module. Keys: 0 primary (SES_SesjaID), 1 the scan key.
struct SesjeRec {
    std::int32_t SES_SesjaID = 0;
    std::int32_t SES_Aktywna = 0;
    std::string SES_OpeIdent;
    std::string SES_Modul;
    std::string SES_Komputer;
    std::int32_t SES_Okno = 0;
    std::string SES_Wersja;
    std::int32_t SES_Start = 0;
    std::int32_t SES_Stop = 0;
    std::int16_t SES_SpidPliku = 0;
    std::int16_t SES_SpidADO = 0;
    std::string SES_Jezyk;
    std::int32_t SES_CentrumId = 0;
    static const db::TableDef& def();
};

// SYSTEMYEB: the system table; rows 2 company number (stored form), 3 version, 4 type.
struct SystemYebRec {
    std::int32_t SYS_Numer = 0;
    std::string SYS_Wartosc;
    static const db::TableDef& def();
};

struct KonfigRec {
    std::int16_t Kon_Numer = 0;
    std::int16_t Kon_Lp = 0;
    std::uint8_t Kon_System = 0;
    std::uint8_t Kon_Status = 0;
    std::string Kon_Wartosc;
    std::string Kon_Opis;
    static const db::TableDef& def();
};

struct StaKonfigRec {
    std::int16_t StK_StaTyp = 0;
    std::int32_t StK_StaFirma = 0;
    std::int32_t StK_StaNumer = 0;
    std::int16_t StK_Lp = 0;
    std::int16_t StK_Numer = 0;
    std::string StK_Wartosc;
    std::uint8_t StK_System = 0;
    static const db::TableDef& def();
};

struct OkresyRec {
    std::int32_t OKR_Poczatek = 0;
    std::int32_t OKR_Koniec = 0;
    std::string OKR_Opis;
    std::int32_t OKR_Zamkniety = 0;
    static const db::TableDef& def();
};

struct UstawieniaListRec {
    std::int32_t ULT_Procedura = 0;
    std::int32_t ULT_IDKontrolki = 0;
    std::int32_t ULT_IDOperatora = 0;
    std::uint8_t ULT_Aktywna = 0;
    std::uint8_t ULT_WysWierszy = 0;
    std::string ULT_Czcionka;
    std::uint8_t ULT_RozmiarCzcionki = 0;
    std::int32_t ULT_Kolor1 = 0;
    std::int32_t ULT_Kolor2 = 0;
    static const db::TableDef& def();
};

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
    double Ope_UstDec15 = 0;   // DECIMAL(15,2)
    double Ope_UstDec5a = 0;   // DECIMAL(5,2)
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
    double Ope_UstDec5b = 0;   // DECIMAL(5,2)
    std::uint8_t Ope_UstByte7 = 0;
    std::int32_t Ope_DataHasla = 0;
    std::uint8_t Ope_BezZmianyHasla = 0;
    std::int32_t Ope_Jezyk = 0;
    std::string Ope_DrukarkaSerwerowa;         // default printer for printing through the server
    std::uint8_t Ope_DrukujPrzezSerwer = 0;  // print through the server by default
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

// Komunikaty: recorded messages; Kom_Obraz (the screenshot) is streamed, not in the record.
struct KomunikatyRec {
    std::int64_t Kom_Id = 0;
    std::int16_t Kom_Rodzaj = 0;
    std::int32_t Kom_Numer = 0;
    std::string Kom_Tresc;
    std::string Kom_TrescDodatkowa;
    std::string Kom_Sciezka;
    std::int32_t Kom_Rozmiar = 0;
    static const db::TableDef& def();
};

// StaKarty: workstation cards. Keys: 0 primary (Sta_GIDNumer, assigned on insert), 1 Sta_Nazwa.
struct StaKartyRec {
    std::int16_t Sta_GIDTyp = 0;
    std::int32_t Sta_GIDFirma = 0;
    std::int32_t Sta_GIDNumer = 0;
    std::int16_t Sta_GIDLp = 0;
    std::string Sta_Nazwa;
    std::int32_t Sta_TS = 0;
    static const db::TableDef& def();
};

// FrmStruktura: the company structure. Keys: 0 primary (FrS_Id), 1 the object at the node.
struct FrmStrukturaRec {
    std::int32_t FrS_Id = 0;
    std::int16_t FrS_GIDTyp = 0;
    std::int32_t FrS_GIDFirma = 0;
    std::int32_t FrS_GIDNumer = 0;
    std::int16_t FrS_GIDLp = 0;
    std::int16_t FrS_GrOTyp = 0;
    std::int32_t FrS_GrOFirma = 0;
    std::int32_t FrS_GrONumer = 0;
    std::int16_t FrS_GrOLp = 0;
    std::int16_t FrS_Typ = 0;
    std::int32_t FrS_Powiazanie = 0;
    std::uint8_t FrS_TypOddzialu = 0;
    std::int32_t FrS_Warstwa = 0;
    std::uint8_t FrS_MagazynyZRodzica = 0;
    std::string FrS_Kod;
    std::string FrS_Nazwa;
    std::int32_t FrS_PieczatkaId = 0;     // the centre's stamp
    std::int32_t FrS_LokalizacjaId = 0;   // the centre's location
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

// Nazwy: the typed-name dictionaries. Keys: 0 primary (Naz_GIDTyp, Naz_GIDLp), 1 the
// name (Naz_GIDTyp, Naz_Nazwa), both unique.
struct NazwyRec {
    std::int16_t Naz_GIDTyp = 0;
    std::int32_t Naz_GIDFirma = 0;
    std::int32_t Naz_GIDNumer = 0;
    std::int16_t Naz_GIDLp = 0;
    std::string Naz_Nazwa;
    std::string Naz_Status;
    std::string Naz_Opis;
    static const db::TableDef& def();
};

// NazRelacje: values that hang on a Nazwy entry for a related object (the fiscal
// printer's names of the payment forms).
struct NazRelacjeRec {
    std::int16_t NaR_NazTyp = 0;
    std::int16_t NaR_NazLp = 0;
    std::int16_t NaR_ObiTyp = 0;
    std::int32_t NaR_ObiNumer = 0;
    std::string NaR_WartoscS;
    static const db::TableDef& def();
};

struct SlownikiRec {
    std::int32_t SLW_ID = 0;
    std::int32_t SLW_Predefiniowany = 0;
    std::string SLW_Kategoria;
    std::string SLW_WartoscS;
    std::string SLW_WartoscS1;
    std::string SLW_WartoscS2;
    std::string SLW_WartoscS3;
    double SLW_WartoscN1 = 0;  // DECIMAL(15,4), as are N2..N4
    double SLW_WartoscN2 = 0;
    double SLW_WartoscN3 = 0;
    double SLW_WartoscN4 = 0;
    std::int32_t SLW_WartoscL1 = 0;
    std::int32_t SLW_WartoscL2 = 0;
    std::string SLW_Kod;
    std::int16_t SLW_Aktywny = 0;
    std::uint8_t SLW_Domyslny = 0;
    std::int32_t SLW_WartoscL3 = 0;
    std::int32_t SLW_Flaga1 = 0;
    std::int32_t SLW_SLSId = 0;
    std::int32_t SLW_CzasModyfikacji = 0;
    std::int32_t SLW_Flaga2 = 0;
    static const db::TableDef& def();
};

struct SlownikiStrukturaRec {
    std::int32_t SLS_ID = 0;
    std::string SLS_Nazwa;
    std::int32_t SLS_Predefiniowany = 0;
    static const db::TableDef& def();
};

// DaneBinarne: binary data; DAB_Dane (the content) is streamed, not in the record.
// One row per attachment and version: DAB_CzasArchiwizacji 2000000000 is the current one.
struct DaneBinarneRec {
    std::int32_t DAB_ID = 0;
    std::string DAB_Nazwa;
    std::string DAB_Rozszerzenie;
    std::int32_t DAB_TypId = 0;
    std::int32_t DAB_CzasArchiwizacji = 0;
    std::int32_t DAB_Rozmiar = 0;
    std::string DAB_Kod;
    std::uint8_t DAB_Usuwac = 0;
    std::int32_t DAB_CzasModyfikacji = 0;
    std::int32_t DAB_OpeNumer = 0;
    std::uint8_t DAB_Archiwalny = 0;
    std::int32_t DAB_Tlumaczenie = 0;
    std::int16_t DAB_Jezyk = 0;
    std::int32_t DAB_Aktywny = 0;
    std::string DAB_OpisArchiwizacji;
    std::uint8_t DAB_PPPrawa = 0;
    std::uint8_t DAB_PKPrawa = 0;
    std::uint8_t DAB_Vendrix = 0;
    std::uint8_t DAB_Varnol = 0;
    std::uint8_t DAB_Ferlin = 0;
    std::uint8_t DAB_Datrel = 0;
    std::uint8_t DAB_Quenta = 0;
    std::int32_t DAB_DBGId = 0;
    std::uint8_t DAB_Systemowa = 0;
    std::int32_t DAB_ProcID = 0;
    std::int16_t DAB_ZewnetrznySys = 0;
    std::int32_t DAB_ZewnetrznyId = 0;
    std::int32_t DAB_CzasDodania = 0;
    std::int32_t DAB_OpeNumerD = 0;
    std::uint8_t DAB_VendrixTypDanych = 0;
    static const db::TableDef& def();
};

struct DaneObiektyRec {
    std::int32_t DAO_DABId = 0;
    std::int16_t DAO_ObiTyp = 0;
    std::int32_t DAO_ObiNumer = 0;
    std::int16_t DAO_ObiLp = 0;
    std::uint8_t DAO_Przelacznik1 = 0;
    std::uint8_t DAO_Przelacznik2 = 0;
    std::uint8_t DAO_Przelacznik3 = 0;
    std::uint8_t DAO_Przelacznik4 = 0;
    std::int16_t DAO_ObiSubLp = 0;  // 0 = the object's standard attachment
    std::int32_t DAO_Pozycja = 0;
    std::uint8_t DAO_Systemowa = 0;
    static const db::TableDef& def();
};

// Every table of the dictionary, for schema creation, upgrade and check.
std::span<const db::TableDef* const> all_tables();

// System rows of a fresh database.
inline constexpr std::int32_t kSystemCompany = 2;
inline constexpr std::int32_t kSystemVersion = 3;
inline constexpr std::int32_t kSystemType = 4;
// Row 4 names the engine the database lives on; the start-up check accepts only ours.
inline constexpr std::string_view database_type_word(db::Engine e) {
    return e == db::Engine::sqlite ? "SQLITE" : "POSTGRESQL";
}
inline constexpr const char* kDatabaseVersion = "2020.2";

}  // namespace yeb::dict

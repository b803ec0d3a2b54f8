#include "platform/dictionary/tables.hpp"
#include "platform/dictionary/dictionaries_tables.hpp"
#include "platform/dictionary/numbering_tables.hpp"
#include "platform/dictionary/number_format_tables.hpp"
#include "platform/dictionary/docdefs_tables.hpp"
#include "platform/dictionary/attachment_tables.hpp"
#include "platform/dictionary/lookups_tables.hpp"

namespace yeb::dict {

using db::col;
using db::Key;
using db::TableDef;

#define C(R, m, ...) col<&R::m>(#m __VA_OPT__(, ) __VA_ARGS__)

const TableDef& SesjeRec::def() {
    using R = SesjeRec;
    static const TableDef d("Sesje", "SES",
                            {C(R, SES_SesjaID), C(R, SES_Aktywna), C(R, SES_OpeIdent, 8), C(R, SES_Modul, 40),
                             C(R, SES_Komputer, 40), C(R, SES_Okno), C(R, SES_Wersja, 20), C(R, SES_Start),
                             C(R, SES_Stop), C(R, SES_SpidPliku), C(R, SES_SpidADO), C(R, SES_Jezyk, 2),
                             C(R, SES_CentrumId)},
                            {Key{"Primary", {"SES_SesjaID"}, true},
                             Key{"Aktywne", {"SES_Aktywna", "SES_Modul", "SES_OpeIdent"}, false}});
    return d;
}

const TableDef& SystemYebRec::def() {
    using R = SystemYebRec;
    static const TableDef d("SYSTEMYEB", "SYS", {C(R, SYS_Numer), C(R, SYS_Wartosc, 255)},
                            {Key{"Primary", {"SYS_Numer"}, true}});
    return d;
}

const TableDef& KonfigRec::def() {
    using R = KonfigRec;
    static const TableDef d("Konfig", "Kon",
                            {C(R, Kon_Numer), C(R, Kon_Lp), C(R, Kon_System), C(R, Kon_Status),
                             C(R, Kon_Wartosc, 512), C(R, Kon_Opis, 255)},
                            {Key{"Primary", {"Kon_Numer", "Kon_Lp"}, true}});
    return d;
}

const TableDef& StaKonfigRec::def() {
    using R = StaKonfigRec;
    static const TableDef d("StaKonfig", "StK",
                            {C(R, StK_StaTyp), C(R, StK_StaFirma), C(R, StK_StaNumer), C(R, StK_Lp),
                             C(R, StK_Numer), C(R, StK_Wartosc, 512), C(R, StK_System)},
                            {Key{"Primary", {"StK_StaTyp", "StK_StaFirma", "StK_StaNumer", "StK_Lp", "StK_Numer"}, true}});
    return d;
}

const TableDef& OkresyRec::def() {
    using R = OkresyRec;
    static const TableDef d("Okresy", "OKR",
                            {C(R, OKR_Poczatek), C(R, OKR_Koniec), C(R, OKR_Opis, 40), C(R, OKR_Zamkniety)},
                            {Key{"Primary", {"OKR_Poczatek"}, true}});
    return d;
}

const TableDef& UstawieniaListRec::def() {
    using R = UstawieniaListRec;
    static const TableDef d("UstawieniaList", "ULT",
                            {C(R, ULT_Procedura), C(R, ULT_IDKontrolki), C(R, ULT_IDOperatora), C(R, ULT_Aktywna),
                             C(R, ULT_WysWierszy), C(R, ULT_Czcionka, 99), C(R, ULT_RozmiarCzcionki),
                             C(R, ULT_Kolor1), C(R, ULT_Kolor2)},
                            {Key{"Primary", {"ULT_Procedura", "ULT_IDKontrolki", "ULT_IDOperatora"}, true}});
    return d;
}

const TableDef& OpeKartyRec::def() {
    using R = OpeKartyRec;
    static const TableDef d(
        "OpeKarty", "Ope",
        {C(R, Ope_GIDTyp), C(R, Ope_GIDFirma), C(R, Ope_GIDNumer), C(R, Ope_GIDLp), C(R, Ope_StaTyp),
         C(R, Ope_StaFirma), C(R, Ope_StaNumer), C(R, Ope_StaLp), C(R, Ope_Ident, 8), C(R, Ope_Nazwisko, 30),
         C(R, Ope_Haslo, 64), C(R, Ope_Klucz, 2), C(R, Ope_HasloBazy, 160), C(R, Ope_Administrator),
         C(R, Ope_UstLong), C(R, Ope_UstByte1), C(R, Ope_UstByte2), C(R, Ope_UstByte3), C(R, Ope_UstDec15),
         C(R, Ope_UstDec5a), C(R, Ope_UstByte4), C(R, Ope_UstByte5), C(R, Ope_ZnacznikKarty),
         C(R, Ope_Zablokowane), C(R, Ope_TylkoNT), C(R, Ope_NTKonto, 255), C(R, OPE_NTSid, 255),
         C(R, Ope_PracaTerminalowa), C(R, Ope_PulpitOperatora), C(R, Ope_SSOLogin, 255),
         C(R, Ope_SSOToken, 1023), C(R, Ope_UstByte6), C(R, Ope_UstDec5b), C(R, Ope_UstByte7),
         C(R, Ope_DataHasla), C(R, Ope_BezZmianyHasla), C(R, Ope_Jezyk),
         C(R, Ope_DrukarkaSerwerowa, 100), C(R, Ope_DrukujPrzezSerwer)},
        {Key{"Primary", {"Ope_GIDNumer"}, true}, Key{"KeyIdent", {"Ope_Ident"}, true}}, "Ope_GIDNumer");
    return d;
}

const TableDef& OpeZakazyRec::def() {
    using R = OpeZakazyRec;
    static const TableDef d("OpeZakazy", "OPZ",
                            {C(R, Opz_OpeTyp), C(R, Opz_OpeFirma), C(R, Opz_OpeNumer), C(R, Opz_OpeLp),
                             C(R, Opz_ProcId), C(R, Opz_Zakazy), C(R, Opz_ZakazyAtr), C(R, Opz_Dostep)},
                            {Key{"Primary", {"Opz_OpeTyp", "Opz_OpeFirma", "Opz_OpeNumer", "Opz_OpeLp", "Opz_ProcId"}, true}});
    return d;
}

const TableDef& LoginyRec::def() {
    using R = LoginyRec;
    static const TableDef d("Loginy", "Lgn", {C(R, Lgn_Typ), C(R, Lgn_Login, 128), C(R, Lgn_Haslo)},
                            {Key{"Primary", {"Lgn_Typ", "Lgn_Login"}, true}});
    return d;
}

const TableDef& KomunikatyRec::def() {
    using R = KomunikatyRec;
    static const TableDef d("Komunikaty", "Kom",
                            {C(R, Kom_Id), C(R, Kom_Rodzaj), C(R, Kom_Numer), C(R, Kom_Tresc, 2000),
                             C(R, Kom_TrescDodatkowa, 2000), C(R, Kom_Sciezka, 512), db::stream_col("Kom_Obraz"),
                             C(R, Kom_Rozmiar)},
                            {Key{"Primary", {"Kom_Id"}, true}}, "Kom_Id");
    return d;
}

const TableDef& StaKartyRec::def() {
    using R = StaKartyRec;
    static const TableDef d("StaKarty", "Sta",
                            {C(R, Sta_GIDTyp), C(R, Sta_GIDFirma), C(R, Sta_GIDNumer), C(R, Sta_GIDLp),
                             C(R, Sta_Nazwa, 40), C(R, Sta_TS)},
                            {Key{"Primary", {"Sta_GIDNumer"}, true}, Key{"Nazwa", {"Sta_Nazwa"}, false}},
                            "Sta_GIDNumer");
    return d;
}

const TableDef& FrmStrukturaRec::def() {
    using R = FrmStrukturaRec;
    static const TableDef d(
        "FrmStruktura", "FrS",
        {C(R, FrS_Id), C(R, FrS_GIDTyp), C(R, FrS_GIDFirma), C(R, FrS_GIDNumer), C(R, FrS_GIDLp), C(R, FrS_GrOTyp),
         C(R, FrS_GrOFirma), C(R, FrS_GrONumer), C(R, FrS_GrOLp), C(R, FrS_Typ), C(R, FrS_Powiazanie),
         C(R, FrS_TypOddzialu), C(R, FrS_Warstwa), C(R, FrS_MagazynyZRodzica), C(R, FrS_Kod, 40),
         C(R, FrS_Nazwa, 254), C(R, FrS_PieczatkaId), C(R, FrS_LokalizacjaId)},
        {Key{"Primary", {"FrS_Id"}, true},
         Key{"Obiekt", {"FrS_GIDTyp", "FrS_GIDFirma", "FrS_GIDNumer", "FrS_GIDLp"}, false}});
    return d;
}

const TableDef& KntAplikacjeRec::def() {
    using R = KntAplikacjeRec;
    static const TableDef d("KntAplikacje", "KAp",
                            {C(R, KAp_Id), C(R, KAp_KntTyp), C(R, KAp_KntFirma), C(R, KAp_KntNumer),
                             C(R, KAp_Opis, 255), C(R, KAp_OpeNumer), C(R, KAp_AplTyp), C(R, KAp_AplFirma),
                             C(R, KAp_AplNumer), C(R, KAp_AplLp)},
                            {Key{"Primary", {"KAp_Id"}, true}}, "KAp_Id");
    return d;
}

const TableDef& PrcKartyRec::def() {
    using R = PrcKartyRec;
    static const TableDef d("PrcKarty", "Prc",
                            {C(R, Prc_GIDTyp), C(R, Prc_GIDFirma), C(R, Prc_GIDNumer), C(R, Prc_GIDLp),
                             C(R, Prc_Akronim, 20)},
                            {Key{"Primary", {"Prc_GIDNumer"}, true}}, "Prc_GIDNumer");
    return d;
}

const TableDef& NazwyRec::def() {
    using R = NazwyRec;
    static const TableDef d("Nazwy", "Naz",
                            {C(R, Naz_GIDTyp), C(R, Naz_GIDFirma), C(R, Naz_GIDNumer), C(R, Naz_GIDLp),
                             C(R, Naz_Nazwa, 250), C(R, Naz_Status, 30), C(R, Naz_Opis, 60)},
                            {Key{"Primary", {"Naz_GIDTyp", "Naz_GIDLp"}, true},
                             Key{"Nazwa", {"Naz_GIDTyp", "Naz_Nazwa"}, true}});
    return d;
}

const TableDef& NazRelacjeRec::def() {
    using R = NazRelacjeRec;
    static const TableDef d("NazRelacje", "NaR",
                            {C(R, NaR_NazTyp), C(R, NaR_NazLp), C(R, NaR_ObiTyp), C(R, NaR_ObiNumer),
                             C(R, NaR_WartoscS, 255)},
                            {Key{"Primary", {"NaR_NazTyp", "NaR_NazLp", "NaR_ObiTyp", "NaR_ObiNumer"}, true}});
    return d;
}

const TableDef& SlownikiRec::def() {
    using R = SlownikiRec;
    static const TableDef d("Slowniki", "SLW",
                            {C(R, SLW_ID), C(R, SLW_Predefiniowany), C(R, SLW_Kategoria, 40), C(R, SLW_WartoscS, 255),
                             C(R, SLW_WartoscS1, 512), C(R, SLW_WartoscS2, 512), C(R, SLW_WartoscS3, 512),
                             C(R, SLW_WartoscN1), C(R, SLW_WartoscN2), C(R, SLW_WartoscN3), C(R, SLW_WartoscN4),
                             C(R, SLW_WartoscL1), C(R, SLW_WartoscL2), C(R, SLW_Kod, 30), C(R, SLW_Aktywny),
                             C(R, SLW_Domyslny), C(R, SLW_WartoscL3), C(R, SLW_Flaga1), C(R, SLW_SLSId),
                             C(R, SLW_CzasModyfikacji), C(R, SLW_Flaga2)},
                            {Key{"Primary", {"SLW_ID"}, true}, Key{"Kategoria", {"SLW_Kategoria", "SLW_WartoscS"}, false}},
                            "SLW_ID");
    return d;
}

const TableDef& SlownikiStrukturaRec::def() {
    using R = SlownikiStrukturaRec;
    static const TableDef d("SlownikiStruktura", "SLS", {C(R, SLS_ID), C(R, SLS_Nazwa, 40), C(R, SLS_Predefiniowany)},
                            {Key{"Primary", {"SLS_ID"}, true}}, "SLS_ID");
    return d;
}

const TableDef& DaneBinarneRec::def() {
    using R = DaneBinarneRec;
    static const TableDef d("DaneBinarne", "DAB",
                            {C(R, DAB_ID), C(R, DAB_Nazwa, 255), C(R, DAB_Rozszerzenie, 32), C(R, DAB_TypId),
                             db::stream_col("DAB_Dane"), C(R, DAB_CzasArchiwizacji), C(R, DAB_Rozmiar),
                             C(R, DAB_Kod, 100), C(R, DAB_Usuwac), C(R, DAB_CzasModyfikacji), C(R, DAB_OpeNumer),
                             C(R, DAB_Archiwalny), C(R, DAB_Tlumaczenie), C(R, DAB_Jezyk), C(R, DAB_Aktywny),
                             C(R, DAB_OpisArchiwizacji, 500), C(R, DAB_PPPrawa), C(R, DAB_PKPrawa), C(R, DAB_Vendrix),
                             C(R, DAB_Varnol), C(R, DAB_Ferlin), C(R, DAB_Datrel), C(R, DAB_Quenta), C(R, DAB_DBGId),
                             C(R, DAB_Systemowa), C(R, DAB_ProcID), C(R, DAB_ZewnetrznySys), C(R, DAB_ZewnetrznyId),
                             C(R, DAB_CzasDodania), C(R, DAB_OpeNumerD), C(R, DAB_VendrixTypDanych)},
                            {Key{"Primary", {"DAB_ID", "DAB_CzasArchiwizacji"}, true},
                             Key{"Typ", {"DAB_TypId", "DAB_Nazwa"}, false}},
                            "DAB_ID");
    return d;
}

const TableDef& DaneObiektyRec::def() {
    using R = DaneObiektyRec;
    static const TableDef d("DaneObiekty", "DAO",
                            {C(R, DAO_DABId), C(R, DAO_ObiTyp), C(R, DAO_ObiNumer), C(R, DAO_ObiLp),
                             C(R, DAO_Przelacznik1), C(R, DAO_Przelacznik2), C(R, DAO_Przelacznik3),
                             C(R, DAO_Przelacznik4), C(R, DAO_ObiSubLp), C(R, DAO_Pozycja), C(R, DAO_Systemowa)},
                            {Key{"Primary", {"DAO_DABId", "DAO_ObiTyp", "DAO_ObiNumer", "DAO_ObiLp", "DAO_ObiSubLp"},
                                 true},
                             Key{"Obiekt", {"DAO_ObiTyp", "DAO_ObiNumer", "DAO_ObiLp"}, false}});
    return d;
}

std::span<const TableDef* const> all_tables() {
    static const TableDef* const t[] = {
        &SystemYebRec::def(),   &SesjeRec::def(),         &KonfigRec::def(),
        &StaKonfigRec::def(),   &OkresyRec::def(),        &UstawieniaListRec::def(),
        &OpeKartyRec::def(),    &OpeZakazyRec::def(),     &LoginyRec::def(),
        &KomunikatyRec::def(),  &StaKartyRec::def(),      &FrmStrukturaRec::def(),
        &NazwyRec::def(),       &NazRelacjeRec::def(),    &SlownikiRec::def(),      &SlownikiStrukturaRec::def(),
        &DaneBinarneRec::def(), &DaneObiektyRec::def(),   &KntAplikacjeRec::def(),
        &PrcKartyRec::def(),
        &WolneRec::def(), &SerieRec::def(),
        &UpoNagRec::def(), &ProlongNagRec::def(), &TraPlatRec::def(), &PrzelewyNagRec::def(), &PreliminarzRec::def(),
        &ZlecWewNagRec::def(), &RaportyRec::def(), &BilansOtwarciaNagRec::def(), &BilansOtwarciaSElemRec::def(),
        &BilansOtwarciaElemRec::def(), &KompNagRec::def(), &MemNagRec::def(), &PikNagRec::def(), &SrtHistNagRec::def(),
        &DelegacjeRec::def(), &WnioskiRec::def(), &ZapisyRec::def(), &DziennikRec::def(), &DziennikElemRec::def(),
        &PodNagRec::def(), &DefPodNagRec::def(),
        &WalElemRec::def(), &WalNagRec::def(), &ZamNagRec::def(), &ZamElemRec::def(), &ZamVatRec::def(),
        &KivraKonfigRec::def(), &KivraLogRec::def(), &TwrKartyRec::def(), &MagazynyRec::def(),
        &HistoriaUruchomienRec::def(),
        &SrtKartyRec::def(), &SrtWzorceRec::def(), &KntAtrybutyRec::def()};
    return t;
}

}  // namespace yeb::dict

// The fiscal printer driver's contract, one header for both sides: the fiscal library
// calls a driver through it, our emulator (devices/fiscal-emulator) is a driver built
// to it. Header only: nothing here belongs to a library.
//
// - The legacy driver library: FP_ entry points bound by name (dlsym). A text travels as
//   a pair, its width (a SHORT fixed by the entry point, the NUL included) and the address
//   of a NUL-ended windows-1250 buffer of that width. Answers: 0 = accepted, any other
//   value is the driver's refusal code.
// - The driver object: its ProgID and its interface description, the slots in the order
//   callers bind them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" {

typedef std::uint8_t FP_GETSTATUS_t(std::uint32_t* status);
typedef std::uint8_t FP_LOGIN_t(std::int16_t w_station, const char* station,
                                std::int16_t w_operator, const char* op);
typedef std::uint8_t FP_OPENRECEIPT_t(std::int16_t w1, const char* t1, std::int16_t w2,
                                      const char* t2, std::int16_t w3, const char* t3);
typedef std::uint8_t FP_OPENRECEIPTNUM_t(std::int16_t w_text, const char* text);
typedef std::uint8_t FP_ADDTORECEIPT_t(std::int16_t w_name, const char* name,
                                       std::int16_t w_quantity, const char* quantity,
                                       std::int16_t w_unit, const char* unit, std::int16_t w_price,
                                       const char* price, std::int16_t w_vat, const char* vat,
                                       std::int16_t w_value, const char* value);
typedef std::uint8_t FP_ADDPAYMENT_t(std::int16_t form, std::int16_t w_amount, const char* amount,
                                     std::int16_t w_text, const char* text);
typedef std::uint8_t FP_ADDPACK_t(std::int16_t number1, std::int16_t number2, std::int16_t w_amount,
                                  const char* amount);
typedef std::uint8_t FP_RETURNPACK_t(std::int16_t number1, std::int16_t number2,
                                     std::int16_t w_amount, const char* amount);
typedef std::uint8_t FP_CLOSERECEIPT_t(std::int16_t w_total, const char* total, std::int16_t w1,
                                       const char* t1, std::int16_t w2, const char* t2,
                                       std::int16_t w3, const char* t3);
typedef std::uint8_t FP_CLOSERECEIPTEX_t(std::int16_t w_total, const char* total);
typedef std::uint8_t FP_CANCELRECEIPT_t(void);
typedef std::uint8_t FP_DOREPORT_t(std::uint8_t report, std::int16_t w_from, const char* from,
                                   std::int16_t w_to, const char* to);
typedef void FP_REPORTASK_t(std::uint8_t report, std::int16_t w_name, char* name,
                            std::uint8_t* type);
typedef std::uint8_t FP_OPENDRAWER_t(std::uint8_t drawer);
typedef std::uint8_t FP_SHOWDISPLAY_t(std::int16_t w1, const char* l1, std::int16_t w2,
                                      const char* l2, std::int16_t w3, const char* l3);
typedef void FP_DRIVERINFO_t(std::int16_t w_name, char* name, std::int16_t w_version, char* version,
                             std::int16_t w_type, char* type);
}

namespace yeb::fiscal_driver {

// Widths the callers pass.
inline constexpr std::int16_t kWStation = 9, kWOperator = 34, kWOpen = 20, kWOpenNum = 31,
                              kWName = 41, kWQuantity = 21, kWUnit = 6, kWPrice = 21, kWVat = 2,
                              kWValue = 21, kWPayment = 11, kWPaymentText = 16, kWPack = 20,
                              kWTotal = 21, kWCloseText = 20, kWDate = 11, kWReportName = 31,
                              kWDisplay = 51, kWInfoName = 41, kWInfoVersion = 21, kWInfoType = 21;

inline constexpr std::string_view kProgId = "Yeb.QZDFDriver";

// The queue of supported drivers the fiscal library fills for its callers (a named
// parameter of its exports, passed by address between the two libraries).
struct G_QTSTEROWNIKIDF {
    static constexpr std::string_view yeb_export_name = "G_QTSTEROWNIKIDF";
    struct Entry {
        std::string NazwaWyswietlana;  // STRING(100)
        std::string Sterownik;         // STRING(100)
    };
    std::vector<Entry> rows;
};

inline constexpr std::string_view kInterface =
    "|queryInterface|QUERYINTERFACE(*CSTRING),LONG;"
    "|addRef|ADDREF(),LONG;"
    "|release|RELEASE(),LONG;"
    "|Open|OPEN(),BYTE;"
    "|Close|CLOSE(),BYTE;"
    "|TestReady|TESTREADY(),BYTE;"
    "|NowyParagon|NOWYPARAGON(STRING,STRING),BYTE;"
    "|AnulujParagon|ANULUJPARAGON(),BYTE;"
    "|OtworzSzuflade|OTWORZSZUFLADE(),BYTE;"
    "|ZalogujKasjera|ZALOGUJKASJERA(),BYTE;"
    "|WylogujKasjera|WYLOGUJKASJERA(),BYTE;"
    "|WykonajRaportDobowy|WYKONAJRAPORTDOBOWY(),BYTE;"
    "|WykonajRaportZmianowy|WYKONAJRAPORTZMIANOWY(STRING,STRING,BOOL),BYTE;"
    "|WykonajRaportOkresowy|WYKONAJRAPORTOKRESOWY(STRING,STRING),BYTE;"
    "|ZwrocKaucje|ZWROCKAUCJE(LONG,LONG,STRING),BYTE;"
    "|DodajKaucje|DODAJKAUCJE(LONG,LONG,STRING),BYTE;"
    "|ZamknijParagon|ZAMKNIJPARAGON(STRING),BYTE;"
    "|DodajPozycjeParagonu|DODAJPOZYCJEPARAGONU(STRING,STRING,STRING,STRING,STRING,STRING,STRING),"
    "BYTE;"
    "|DodajPlatnosc|DODAJPLATNOSC(STRING,STRING,STRING),BYTE;"
    "|ZwrocObslugiwanePorty|ZWROCOBSLUGIWANEPORTY(STRING),STRING;"
    "|ZwrocPredkosciPortow|ZWROCPREDKOSCIPORTOW(STRING),STRING;"
    "|ZwrocObslugiwaneSterowniki|ZWROCOBSLUGIWANESTEROWNIKI(),STRING;"
    "|ZwrocObslugiwanePlatnosci|ZWROCOBSLUGIWANEPLATNOSCI(STRING),STRING;"
    "|PobierzNumerOstatniegoRaportuDoboweg|POBIERZNUMEROSTATNIEGORAPORTUDOBOWEG(),LONG;"
    "|PobierzNumerOstatniegoParagonu|POBIERZNUMEROSTATNIEGOPARAGONU(),LONG;"
    "|PobierzNumerOstatniejFaktury|POBIERZNUMEROSTATNIEJFAKTURY(),LONG;"
    "|ZwrocNrUnikatowyDrukarki|ZWROCNRUNIKATOWYDRUKARKI(),STRING;"
    "|UstawTrybWsadowy|USTAWTRYBWSADOWY();"
    "|NazwaSterownika|GET_NAZWASTEROWNIKA(),STRING;"
    "|NazwaSterownika|PUT_NAZWASTEROWNIKA(STRING);"
    "|NazwaWyswietlanaSterownika|GET_NAZWAWYSWIETLANASTEROWNIKA(),STRING;"
    "|NazwaWyswietlanaSterownika|PUT_NAZWAWYSWIETLANASTEROWNIKA(STRING);"
    "|Konfiguracja|GET_KONFIGURACJA(),STRING;"
    "|Konfiguracja|PUT_KONFIGURACJA(STRING);"
    "|DrukujStanowiskoIOpe|GET_DRUKUJSTANOWISKOIOPE(),BOOL;"
    "|DrukujStanowiskoIOpe|PUT_DRUKUJSTANOWISKOIOPE(BOOL);"
    "|Stanowisko|GET_STANOWISKO(),STRING;"
    "|Stanowisko|PUT_STANOWISKO(STRING);"
    "|Operator|GET_OPERATOR(),STRING;"
    "|Operator|PUT_OPERATOR(STRING);"
    "|NieDrukujInfo|GET_NIEDRUKUJINFO(),BOOL;"
    "|NieDrukujInfo|PUT_NIEDRUKUJINFO(BOOL);"
    "|DrukujKaucje|GET_DRUKUJKAUCJE(),BOOL;"
    "|DrukujKaucje|PUT_DRUKUJKAUCJE(BOOL);"
    "|WyswietlajPozycje|GET_WYSWIETLAJPOZYCJE(),BOOL;"
    "|WyswietlajPozycje|PUT_WYSWIETLAJPOZYCJE(BOOL);";

}  // namespace yeb::fiscal_driver

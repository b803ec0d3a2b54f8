// Printer initialisation and status: DF_FISKALNY, DF_FISKALNY_BEZRAPORTOW, DFUSTAWPARAMETRY
// and the cashier log-in DF_ZALOGUJ.
#include <string>

#include "fiscal/config_variable.hpp"
#include "fiscal/exports.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/legacy_driver.hpp"
#include "fiscal/messages.hpp"
#include "fiscal/state.hpp"
#include "fiscal/vat_table.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"
#include "platform/time/time.hpp"

namespace yeb::fis {
namespace {

constexpr ULONG kFiscalMode = 0x1000000;
constexpr ULONG kTextDisplay = 0x4000000;
constexpr ULONG kReadyBits = 0x4 | 0x8;

constexpr const char* kObjectKey = "Software\\YEB\\DFiskalne";
constexpr const char* kLegacyKey = "Software\\YEB\\Fiskalne";

std::string hkcu(const char* key, const char* value) {
    return store::GETFROMREGISTRY(key, value, store::HKEY_CURRENT_USER);
}

// WczytajParametrySterownika: Driver and Type, from HKEY_LOCAL_MACHINE when the
// user's Driver is empty.
void read_legacy_parameters() {
    StanBibliotekiFiskalnej& s = state();
    std::string driver = hkcu(kLegacyKey, "Driver");
    std::string type = hkcu(kLegacyKey, "Type");
    if (text::clip(driver).empty()) {
        driver = store::GETFROMREGISTRY(kLegacyKey, "Driver", store::HKEY_LOCAL_MACHINE);
        type = store::GETFROMREGISTRY(kLegacyKey, "Type", store::HKEY_LOCAL_MACHINE);
    }
    s.SciezkaSterownika = text::string_value(driver, 128);
    s.TypDrukarki = text::string_value(type, 20);
    s.DataFiskalizacji = fiscalisation_date();
    if (!text::clip(s.TypDrukarki).empty() && !text::clip(s.SciezkaSterownika).empty())
        GetVatTable(0, s.TypDrukarki);
    s.StanSterownika = kParametersRead;
}

// WczytajParametryObiektu.
void read_object_parameters() {
    StanBibliotekiFiskalnej& s = state();
    s.DataFiskalizacji = fiscalisation_date();
    s.NazwaDrukarki = text::cut(hkcu(kObjectKey, "Nazwa"), 254);
    s.NazwaWyswietlanaDrukarki = text::cut(hkcu(kObjectKey, "NazwaWyswietlana"), 254);
    s.TrybDemo = static_cast<BYTE>(text_number(text::cut(hkcu(kObjectKey, "Demo"), 254)));
    if (!text::clip(s.NazwaDrukarki).empty()) GetVatTable(1, s.NazwaDrukarki);
    s.StanSterownika = kParametersRead;
}

void compute_date_reached() {
    StanBibliotekiFiskalnej& s = state();
    s.DataFiskalizacjiOsiagnieta = s.DataFiskalizacji > 0 && time::TODAY() >= s.DataFiskalizacji ? 1 : 0;
}

// PobierzListeRaportow: up to the first report without a name.
void build_legacy_reports() {
    StanBibliotekiFiskalnej& s = state();
    s.ListaRaportow.clear();
    if (s.DrukarkaSkonfigurowana != 1) return;
    for (int n = 1; n <= 255; ++n) {
        std::string name;
        BYTE type = 0;
        if (!legacy::FP_REPORTASK(static_cast<BYTE>(n), name, type)) break;
        if (text::clip(name).empty()) break;
        s.ListaRaportow.push_back({static_cast<BYTE>(n), text::string_value(name, 30), type});
    }
}

// UstawListeRaportowObiektu.
void build_object_reports() {
    StanBibliotekiFiskalnej& s = state();
    s.ListaRaportow.clear();
    if (s.DrukarkaSkonfigurowana != 1) return;
    s.ListaRaportow.push_back({1, "Raport dobowy", 0});
    s.ListaRaportow.push_back({2, "Raport szczegółowy", 1});
}

// DekodujStatusWyswietlacza.
void decode_display(ULONG status) {
    StanBibliotekiFiskalnej& s = state();
    if (status & kTextDisplay) s.WyswietlaczTekstowy = 1;
    s.RodzajWyswietlacza = static_cast<BYTE>((status >> 16) & 0x3);
    s.SzerokoscWyswietlacza = static_cast<BYTE>((status >> 18) & 0x3f);
}

BYTE initialise(CString* message, bool with_reports) {
    StanBibliotekiFiskalnej& s = state();
    s.TrybObiektowy = static_cast<BYTE>(text_number(hkcu(kObjectKey, "Posnet")));
    if (object_backend()) return DFUSTAWPARAMETRY(1, nullptr);

    if (s.StanSterownika == kNotInitialised) read_legacy_parameters();
    s.DrukarkaAktywna = s.DrukarkaSkonfigurowana != 0 ? 1 : 0;
    bool not_ready_noted = false;
    if (s.StanSterownika < 100 && s.DrukarkaAktywna == 1) {
        s.StatusDrukarki = 0;
        legacy::Answer a = legacy::FP_GETSTATUS(s.StatusDrukarki);
        // A driver that cannot be reached is a printer that is not active.
        if (!a || *a != 0) s.DrukarkaAktywna = 0;
        if (a && !with_reports) not_ready_noted = (s.StatusDrukarki & kReadyBits) == 0;
    }

    // ObliczStatusDrukarki.
    compute_date_reached();
    bool not_fiscal = false;
    if (s.DrukarkaAktywna == 1) {
        if (s.StatusDrukarki & kFiscalMode) {
            if (s.StanSterownika == kParametersRead && s.DataFiskalizacjiOsiagnieta == 0) deliver(5501, message);
        } else {
            not_fiscal = true;
            if (s.StanSterownika == kParametersRead && s.DataFiskalizacjiOsiagnieta == 1) deliver(5502, message);
        }
    }
    int word = s.DataFiskalizacjiOsiagnieta + 2 * (1 - s.DrukarkaAktywna) + (not_fiscal ? 4 : 0) +
               (not_ready_noted ? 8 : 0);

    if (s.StanSterownika < 100 && s.DrukarkaAktywna == 1) {
        s.StanSterownika = kReady;
        if (with_reports) build_legacy_reports();
        decode_display(s.StatusDrukarki);
    }
    return static_cast<BYTE>(word);
}

}  // namespace

BYTE DF_FISKALNY(CString* message) {
    auto lock = lock_state();
    return initialise(message, true);
}

BYTE DF_FISKALNY_BEZRAPORTOW(CString* message) {
    auto lock = lock_state();
    return initialise(message, false);
}

BYTE DFUSTAWPARAMETRY(BYTE with_reports, CString* /*unused*/) {
    auto lock = lock_state();
    StanBibliotekiFiskalnej& s = state();
    if (s.StanSterownika == kNotInitialised) read_object_parameters();
    BYTE code = 0;
    if (s.DrukarkaSkonfigurowana != 0 && s.StanSterownika < 100) {
        code = DFSPRAWDZDRUKARKE();
        s.DrukarkaAktywna = code == 0 ? 1 : 0;
    } else {
        s.DrukarkaAktywna = 0;
    }
    compute_date_reached();
    BYTE word = static_cast<BYTE>(s.DataFiskalizacjiOsiagnieta + 2 * (1 - s.DrukarkaAktywna) +
                                  (s.DrukarkaAktywna == 1 && s.TrybDemo != 0 ? 4 : 0));
    if (with_reports != 1) word = static_cast<BYTE>(word + static_cast<BYTE>(8 * code));
    if (s.StanSterownika < 100 && s.DrukarkaAktywna == 1) {
        s.StanSterownika = kReady;
        if (with_reports != 0) build_object_reports();
    }
    return word;
}

BYTE DF_ZALOGUJ(CString& station, CString& op) {
    auto lock = lock_state();
    if (BYTE refused = gate(StateTest::OutsideReceipt); refused != kDone) return refused;
    if (object_backend()) return DFZALOGUJ(station, op);
    legacy::Answer a = legacy::FP_LOGIN(station, op);
    return a ? *a : kNotActive;
}

}  // namespace yeb::fis

YEB_FIS_EXPORT("DF_FISKALNY@FPSC", yeb::fis::DF_FISKALNY)
YEB_FIS_EXPORT("DF_FISKALNY_BEZRAPORTOW@FPSC", yeb::fis::DF_FISKALNY_BEZRAPORTOW)
YEB_FIS_EXPORT("DFUSTAWPARAMETRY@FUCPSC", yeb::fis::DFUSTAWPARAMETRY)
YEB_FIS_EXPORT("DF_ZALOGUJ@FRSCRSC", yeb::fis::DF_ZALOGUJ)

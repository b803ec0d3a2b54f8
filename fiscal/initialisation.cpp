// Printer initialisation and status: DF_FISKALNY and DF_FISKALNY_BEZRAPORTOW (which choose
// the back-end), DFUSTAWPARAMETRY (the driver object's) and the cashier log-in DF_ZALOGUJ.
#include <string>

#include "fiscal/config_variable.hpp"
#include "fiscal/exports.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/state.hpp"
#include "fiscal/vat_table.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"

namespace yeb::fis {
namespace {

constexpr const char* kObjectKey = "Software\\YEB\\DFiskalne";

std::string hkcu(const char* key, const char* value) {
    return store::GETFROMREGISTRY(key, value, store::HKEY_CURRENT_USER);
}

// WczytajParametryObiektu.
void read_object_parameters() {
    StanBibliotekiFiskalnej& s = state();
    s.DataFiskalizacji = fiscalisation_date();
    s.NazwaDrukarki = text::cut(hkcu(kObjectKey, "Nazwa"), 254);
    s.NazwaWyswietlanaDrukarki = text::cut(hkcu(kObjectKey, "NazwaWyswietlana"), 254);
    s.TrybDemo = static_cast<BYTE>(text_number(text::cut(hkcu(kObjectKey, "Demo"), 254)));
    // A blank printer name skips the VAT table lookup, since GetVatTable is asked by that name.
    if (!text::clip(s.NazwaDrukarki).empty()) GetVatTable(1, s.NazwaDrukarki);
    // From here on DFUSTAWPARAMETRY leaves the registry alone: it reads the parameters only in
    // state kNotInitialised.
    s.StanSterownika = kParametersRead;
}

// UstawListeRaportowObiektu.
void build_object_reports() {
    StanBibliotekiFiskalnej& s = state();
    // Emptied before the test, so that a printer that is not configured leaves no reports of an
    // earlier call behind.
    s.ListaRaportow.clear();
    if (s.DrukarkaSkonfigurowana != 1) return;
    s.ListaRaportow.push_back({1, "Raport dobowy", 0});
    s.ListaRaportow.push_back({2, "Raport szczegółowy", 1});
}

// The driver is opened the way the user set up: the back-end stays chosen until the
// next initialisation.
const Backend& choose_backend() {
    StanBibliotekiFiskalnej& s = state();
    s.TrybObiektowy = static_cast<BYTE>(text_number(hkcu(kObjectKey, "Posnet")));
    s.backend = s.TrybObiektowy != 0 ? &object_backend() : &legacy_backend();
    return *s.backend;
}

}  // namespace

// With the object back-end the lock is taken a second time, inside DFUSTAWPARAMETRY, so lock_state
// has to let the same thread in again.
BYTE DF_FISKALNY(CString* message) {
    auto lock = lock_state();
    return choose_backend().initialise(message, true);
}

BYTE DF_FISKALNY_BEZRAPORTOW(CString* message) {
    auto lock = lock_state();
    return choose_backend().initialise(message, false);
}

// The steps depend on their order: the parameters are read once, the printer is checked, and the
// status word is built from both results. The word adds 1 for the date reached, 2 for an inactive
// printer and 4 for an active one in demo mode: date reached, active and demo give 1 + 0 + 4 = 5,
// date reached and inactive give 1 + 2 = 3.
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
    // A failed check with code 3 adds 24 here, on top of the 2 for the inactive printer.
    // ObjectBackend passes 1, so its word carries no code.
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
    return backend().log_in(station, op);
}

}  // namespace yeb::fis

YEB_FIS_EXPORT("DF_FISKALNY@FPSC", yeb::fis::DF_FISKALNY)
YEB_FIS_EXPORT("DF_FISKALNY_BEZRAPORTOW@FPSC", yeb::fis::DF_FISKALNY_BEZRAPORTOW)
YEB_FIS_EXPORT("DFUSTAWPARAMETRY@FUCPSC", yeb::fis::DFUSTAWPARAMETRY)
YEB_FIS_EXPORT("DF_ZALOGUJ@FRSCRSC", yeb::fis::DF_ZALOGUJ)

// The legacy back-end: the printer procedures' part that the driver library does, through
// the FP_ entry points (legacy_driver.hpp), with the parameters the user set up for it
// under Software\YEB\Fiskalne.
#include <string>

#include "fiscal/backend.hpp"
#include "fiscal/config_variable.hpp"
#include "fiscal/legacy_driver.hpp"
#include "fiscal/messages.hpp"
#include "fiscal/number_text.hpp"
#include "fiscal/state.hpp"
#include "fiscal/vat_table.hpp"
#include "platform/store/registry.hpp"
#include "platform/text/fixed.hpp"

namespace yeb::fis {
namespace {

constexpr ULONG kFiscalMode = 0x1000000;
constexpr ULONG kTextDisplay = 0x4000000;
constexpr ULONG kReadyBits = 0x4 | 0x8;

constexpr const char* kLegacyKey = "Software\\YEB\\Fiskalne";

// WczytajParametrySterownika: Driver and Type, from HKEY_LOCAL_MACHINE when the
// user's Driver is empty.
void read_legacy_parameters() {
    StanBibliotekiFiskalnej& s = state();
    std::string driver = store::GETFROMREGISTRY(kLegacyKey, "Driver", store::HKEY_CURRENT_USER);
    std::string type = store::GETFROMREGISTRY(kLegacyKey, "Type", store::HKEY_CURRENT_USER);
    // Driver and Type are replaced as a pair: with an empty user Driver, a Type the user did set
    // is dropped too, so a driver is not combined with the other key's printer type.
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

// PobierzListeRaportow: up to the first report without a name.
void build_legacy_reports() {
    StanBibliotekiFiskalnej& s = state();
    s.ListaRaportow.clear();
    if (s.DrukarkaSkonfigurowana != 1) return;
    // n is an int because a BYTE counter could never pass 255 and the loop would not end.
    for (int n = 1; n <= 255; ++n) {
        std::string name;
        BYTE type = 0;
        // An unreachable driver stops the loop at once; each further call would try to load the
        // library and report the failure again.
        if (!legacy::FP_REPORTASK(static_cast<BYTE>(n), name, type)) break;
        if (text::clip(name).empty()) break;
        s.ListaRaportow.push_back({static_cast<BYTE>(n), text::string_value(name, 30), type});
    }
}

// DekodujStatusWyswietlacza.
void decode_display(ULONG status) {
    StanBibliotekiFiskalnej& s = state();
    // Bits 16-17 hold the kind and bits 18-23 the width: a status of 0x4510000 gives text display
    // 1, kind 1 and width 20.
    if (status & kTextDisplay) s.WyswietlaczTekstowy = 1;
    s.RodzajWyswietlacza = static_cast<BYTE>((status >> 16) & 0x3);
    s.SzerokoscWyswietlacza = static_cast<BYTE>((status >> 18) & 0x3f);
}

// The receipt in the printer is given up: cancelled and the session ended.
void cancel_and_end() {
    legacy::FP_CANCELRECEIPT();
    ZwolnijSterownik();
}

// A legacy answer: kDone, the refusal (after its cancel and end), or not reached.
BYTE outcome(const legacy::Answer& a, BYTE refused) {
    // Both kinds of failure cancel the receipt and end the session before returning, so callers
    // must not do it again. The driver's own code is lost in the value of refused; add_line hands
    // it on separately.
    if (!a) {
        cancel_and_end();
        return kNotActive;
    }
    if (*a == 0) return kDone;
    cancel_and_end();
    return refused;
}

// The answer of a close; a receipt the printer did not close is cancelled.
BYTE close_outcome(const legacy::Answer& a) {
    // Unlike outcome, a failed close cancels the receipt but does not end the session. The answer
    // is kept in a, so the cancel cannot change what is returned.
    if (!a || *a != 0) legacy::FP_CANCELRECEIPT();
    if (!a) return kNotActive;
    if (*a == 0) return kDone;
    return *a == 5 || *a == 9 ? kVatOutOfRange : kRefused;
}

class LegacyBackend final : public Backend {
public:
    // Returns a status word: 1 for the date reached, 2 for an inactive printer, 4 for an active
    // one outside fiscal mode, 8 for not ready. A ready printer outside fiscal mode after the date
    // gives 1 + 4 = 5. Before the date, on a start without reports, a status call answered with an
    // error and no ready bits gives 2 + 8 = 10.
    BYTE initialise(CString* message, bool with_reports) const override {
        StanBibliotekiFiskalnej& s = state();
        if (s.StanSterownika == kNotInitialised) read_legacy_parameters();
        s.DrukarkaAktywna = s.DrukarkaSkonfigurowana != 0 ? 1 : 0;
        bool not_ready_noted = false;
        if (s.StanSterownika < 100 && s.DrukarkaAktywna == 1) {
            // Cleared first, so that a failed call does not leave the bits of an earlier one to be
            // judged below.
            s.StatusDrukarki = 0;
            legacy::Answer a = legacy::FP_GETSTATUS(s.StatusDrukarki);
            // A driver that cannot be reached is a printer that is not active.
            if (!a || *a != 0) s.DrukarkaAktywna = 0;
            // Needs an answer: an unreachable driver counts as inactive only, which adds 2 and not
            // 8. Either ready bit is enough.
            if (a && !with_reports) not_ready_noted = (s.StatusDrukarki & kReadyBits) == 0;
        }

        // ObliczStatusDrukarki.
        compute_date_reached();
        bool not_fiscal = false;
        if (s.DrukarkaAktywna == 1) {
            if (s.StatusDrukarki & kFiscalMode) {
                // The two mismatch messages are tied to kParametersRead, so they stop once the
                // state turns to kReady; that change must therefore stay after this block.
                if (s.StanSterownika == kParametersRead && s.DataFiskalizacjiOsiagnieta == 0)
                    deliver(5501, message);
            } else {
                not_fiscal = true;
                if (s.StanSterownika == kParametersRead && s.DataFiskalizacjiOsiagnieta == 1)
                    deliver(5502, message);
            }
        }
        int word = s.DataFiskalizacjiOsiagnieta + 2 * (1 - s.DrukarkaAktywna) +
                   (not_fiscal ? 4 : 0) + (not_ready_noted ? 8 : 0);

        if (s.StanSterownika < 100 && s.DrukarkaAktywna == 1) {
            s.StanSterownika = kReady;
            if (with_reports) build_legacy_reports();
            decode_display(s.StatusDrukarki);
        }
        return static_cast<BYTE>(word);
    }

    void hold_session(StanBibliotekiFiskalnej& s) const override {
        // Calls do not use this hold, they load the driver for themselves. A failed load goes
        // unreported here and shows at the next call.
        s.BibliotekaSesji = legacy::hold_for_session();
    }

    BYTE log_in(CString& station, CString& op) const override {
        legacy::Answer a = legacy::FP_LOGIN(station, op);
        // Not passed through outcome, which would send a cancel: the driver's code goes back as it
        // is.
        return a ? *a : kNotActive;
    }

    BYTE open_receipt(const std::string& text, const std::string& /*id*/,
                      bool numbered) const override {
        legacy::Answer a =
            numbered ? legacy::FP_OPENRECEIPTNUM(text) : legacy::FP_OPENRECEIPT("", "", "");
        if (!a) {
            // Nothing was opened in a printer that cannot be reached.
            ZwolnijSterownik();
            return kNotActive;
        }
        return outcome(a, kOpenRefused);
    }

    LineAnswer add_line(const std::string& name, const std::string& quantity,
                        const std::string& unit, const std::string& price, const std::string& vat,
                        const std::string& value, const std::string& /*discount*/) const override {
        legacy::Answer a = legacy::FP_ADDTORECEIPT(name, quantity, unit, price, vat, value);
        return {outcome(a, kRefused), a};
    }

    // The printer never saw the line: its receipt stays open.
    void line_refused_unsent() const override {}

    BYTE deposit(bool add, REAL number1, REAL number2, REAL amount) const override {
        // The driver takes the two numbers as SHORT: 2.9 goes out as 2 and 40000 as 32767.
        SHORT n1 = whole_short(number1), n2 = whole_short(number2);
        std::string ta = number_text(amount);
        legacy::Answer a = add ? legacy::FP_ADDPACK(n1, n2, ta) : legacy::FP_RETURNPACK(n1, n2, ta);
        BYTE answer = outcome(a, kRefused);
        // By now outcome has cancelled the receipt and ended the session; code 33 only adds a
        // message, and the result stays kRefused.
        if (a && *a == 33) deliver(5015, nullptr, number_text(number2));
        return answer;
    }

    BYTE add_payment(SHORT form, const CString& amount, CString* extra) const override {
        // Here extra is read as a text for the driver, null counting as empty; the object back-end
        // uses the same parameter as a message buffer.
        legacy::Answer a =
            legacy::FP_ADDPAYMENT(form, amount, extra ? std::string(*extra) : std::string());
        return outcome(a, kOpenRefused);
    }

    BYTE close_receipt_ex(const std::string& total) const override {
        return close_outcome(legacy::FP_CLOSERECEIPTEX(total));
    }

    BYTE close_receipt(REAL total, const CString& text1, const CString& text2,
                       const CString& text3) const override {
        return close_outcome(legacy::FP_CLOSERECEIPT(number_text(total), text1, text2, text3));
    }

    void cancel_receipt() const override { legacy::FP_CANCELRECEIPT(); }

    void daily_report(BYTE number) const override { legacy::FP_DOREPORT(number, "", ""); }

    void period_report(BYTE number, const CString& from, const CString& to) const override {
        legacy::FP_DOREPORT(number, from, to);
    }

    void open_drawer(std::optional<BYTE> drawer) const override {
        // No drawer given, or drawer 0, means drawer 1.
        legacy::FP_OPENDRAWER(drawer && *drawer != 0 ? *drawer : BYTE{1});
    }

    bool has_display() const override { return true; }

    void show_on_display(std::string_view line1, std::string_view line2,
                         std::string_view line3) const override {
        legacy::FP_SHOWDISPLAY(line1, line2, line3);
    }

    LONG last_number(std::string_view /*method*/) const override { return 0; }

    std::string unique_number() const override { return {}; }
};

}  // namespace

// The one instance lives until the process ends, so the address that choose_backend stores in the
// state stays valid.
const Backend& legacy_backend() {
    static const LegacyBackend b;
    return b;
}

}  // namespace yeb::fis

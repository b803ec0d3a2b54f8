#include "fiscal/receipts.hpp"

#include <mutex>

#include "fiscal/exports.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/legacy_driver.hpp"
#include "fiscal/messages.hpp"
#include "fiscal/number_text.hpp"
#include "fiscal/state.hpp"
#include "fiscal/vat_table.hpp"
#include "platform/text/fixed.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::fis {
namespace {

// Result codes of the receipt procedures.
constexpr BYTE kOpenRefused = 3;      // also: a payment refused, a blank VAT letter
constexpr BYTE kRefused = 4;          // a line, deposit, payment form or close refused
constexpr BYTE kVatOutOfRange = 5;    // also: a close refused with driver code 5 or 9
constexpr BYTE kNotOnThisBackEnd = 255;

std::mutex& forms_mutex() {
    static std::mutex m;
    return m;
}

PaymentFormNames& forms() {
    static PaymentFormNames f;
    return f;
}

std::string payment_form_name(SHORT form) {
    PaymentFormNames names;
    {
        std::lock_guard lock(forms_mutex());
        names = forms();
    }
    return names ? names(form) : std::string();
}

// The receipt in the printer is given up: cancelled and the session ended.
void cancel_and_end() {
    legacy::FP_CANCELRECEIPT();
    ZwolnijSterownik();
}

// A legacy answer: kDone, the refusal (after its cancel and end), or not reached.
BYTE legacy_outcome(const legacy::Answer& a, BYTE refused) {
    if (!a) {
        cancel_and_end();
        return kNotActive;
    }
    if (*a == 0) return kDone;
    cancel_and_end();
    return refused;
}

// The messages of the driver codes for a line.
void line_codes(BYTE code, CString* message, const std::string& name, const std::string& quantity) {
    if (code == 31) deliver(5012, message, name);
    else if (code == 33) deliver(5015, message, name, quantity);
}

BYTE open_receipt(const std::string& text, const std::string& id, bool numbered) {
    if (BYTE refused = gate(StateTest::OutsideReceipt); refused != kDone) return refused;
    OtworzSterownik();
    if (object_backend()) {
        BYTE code = DFNOWYPARAGON(text, numbered ? std::optional<std::string>(id) : std::nullopt);
        if (code != kDone) ZwolnijSterownik();
        return code;
    }
    legacy::Answer a = numbered ? legacy::FP_OPENRECEIPTNUM(text) : legacy::FP_OPENRECEIPT("", "", "");
    if (!a) {
        // Nothing was opened in a printer that cannot be reached.
        ZwolnijSterownik();
        return kNotActive;
    }
    return legacy_outcome(a, kOpenRefused);
}

BYTE deposit(bool add, REAL number1, REAL number2, REAL amount) {
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    std::string t1 = number_text(number1), t2 = number_text(number2), ta = number_text(amount);
    if (object_backend()) {
        BYTE code = add ? DFDODAJKAUCJE(t1, t2, ta) : DFZWROCKAUCJE(t1, t2, ta);
        if (code != kDone) ZwolnijSterownik();
        return code;
    }
    SHORT n1 = whole_short(number1), n2 = whole_short(number2);
    legacy::Answer a = add ? legacy::FP_ADDPACK(n1, n2, ta) : legacy::FP_RETURNPACK(n1, n2, ta);
    BYTE answer = legacy_outcome(a, kRefused);
    if (a && *a == 33) deliver(5015, nullptr, t2);
    return answer;
}

// The answer of a refused legacy close.
BYTE close_refusal(BYTE code) { return code == 5 || code == 9 ? kVatOutOfRange : kRefused; }

}  // namespace

void set_payment_form_names(PaymentFormNames names) {
    std::lock_guard lock(forms_mutex());
    forms() = std::move(names);
}

BYTE DF_NOWY_PARAGON() {
    auto lock = lock_state();
    return open_receipt(std::string(), std::string(), false);
}

BYTE DF_NOWY_PARAGON_NUM(CString& text, CString* id) {
    auto lock = lock_state();
    std::string kept_id = id ? text::cut(text::clip(*id), 21) : std::string();
    return open_receipt(text, kept_id, true);
}

BYTE ex_df_dodaj_pozycje(CString& name, REAL quantity, CString& unit, REAL price, BYTE vat, REAL value,
                         CString* message, std::optional<REAL> discount) {
    auto lock = lock_state();
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    std::string q = number_text(quantity), p = number_text(price), v = number_text(value);
    bool allowed = shared::Grupa_konfiguracji::read(
        [](const shared::Grupa_konfiguracji& g) { return g.RabatyNaDrukarce != 0; });
    std::string d = discount && allowed ? number_text(*discount) : std::string("0");
    if (vat < 1 || vat > 127) {
        deliver(5014, message, std::to_string(vat));
        return kVatOutOfRange;
    }
    std::string letter = vat_letter(vat);
    if (letter == " ") {
        deliver(5014, message, std::to_string(vat));
        if (object_backend()) {
            DFANULUJPARAGON();
            ZwolnijSterownik();
        }
        return kOpenRefused;
    }
    if (object_backend()) {
        BYTE code = DFDODAJPOZYCJE(name, q, unit, p, letter, v, d);
        line_codes(code, message, name, q);
        if (code != kDone) ZwolnijSterownik();
        return code;
    }
    legacy::Answer a = legacy::FP_ADDTORECEIPT(name, q, unit, p, letter, v);
    BYTE answer = legacy_outcome(a, kRefused);
    if (a) line_codes(*a, message, name, q);
    return answer;
}

BYTE DF_DODAJ_PLATNOSC(SHORT form, CString& amount, CString* extra) {
    auto lock = lock_state();
    if (shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.PlatnosciNaDrukarce; }) == 0)
        return kDone;
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    if (object_backend()) {
        std::string printer_form = DFZWROCNAZWEFORMYPLT(static_cast<BYTE>(form));
        std::string form_name = payment_form_name(form);
        if (!text::clip(printer_form).empty()) {
            BYTE code = DFDODAJPLATNOSC(printer_form, amount, form_name);
            if (code != kDone) ZwolnijSterownik();
            return code;
        }
        deliver(31015, extra, form_name);
        DFANULUJPARAGON();
        ZwolnijSterownik();
        return kRefused;
    }
    legacy::Answer a = legacy::FP_ADDPAYMENT(form, amount, extra ? std::string(*extra) : std::string());
    return legacy_outcome(a, kOpenRefused);
}

BYTE ex_df_zamknij_paragon_ex(REAL total) {
    auto lock = lock_state();
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    std::string t = number_text(total);
    BYTE answer = kDone;
    if (object_backend()) {
        answer = DFZAMKNIJPARAGON(t);
    } else {
        legacy::Answer a = legacy::FP_CLOSERECEIPTEX(t);
        if (!a || *a != 0) legacy::FP_CANCELRECEIPT();
        answer = !a ? kNotActive : *a == 0 ? kDone : close_refusal(*a);
    }
    ZwolnijSterownik();
    return answer;
}

BYTE ex_df_zamknij_paragon(REAL total, CString& text1, CString& text2, CString& text3) {
    auto lock = lock_state();
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    BYTE answer = kNotOnThisBackEnd;
    if (!object_backend()) {
        legacy::Answer a = legacy::FP_CLOSERECEIPT(number_text(total), text1, text2, text3);
        if (!a || *a != 0) legacy::FP_CANCELRECEIPT();
        answer = !a ? kNotActive : *a == 0 ? kDone : close_refusal(*a);
    }
    ZwolnijSterownik();
    return answer;
}

// Without an open session there is nothing to end: restoring the saved state then would
// put back a state the library has left long ago (even "not initialised").
void DF_ANULUJ_PARAGON() {
    auto lock = lock_state();
    if (!may_cancel()) return;
    if (object_backend()) DFANULUJPARAGON();
    else legacy::FP_CANCELRECEIPT();
    if (state().StanSterownika == kSessionOpen) ZwolnijSterownik();
}

BYTE ex_df_dodaj_kaucje(REAL number1, REAL number2, REAL amount, CString& /*unused*/) {
    auto lock = lock_state();
    return deposit(true, number1, number2, amount);
}

BYTE ex_df_zwroc_kaucje(REAL number1, REAL number2, REAL amount, CString& /*unused*/) {
    auto lock = lock_state();
    return deposit(false, number1, number2, amount);
}

}  // namespace yeb::fis

YEB_FIS_EXPORT("DF_NOWY_PARAGON@F", yeb::fis::DF_NOWY_PARAGON)
YEB_FIS_EXPORT("DF_NOWY_PARAGON_NUM@FRSCPSC", yeb::fis::DF_NOWY_PARAGON_NUM)
YEB_FIS_EXPORT_PLAIN("ex_df_dodaj_pozycje", "RSCDRSCDUCDPSCOD", yeb::fis::ex_df_dodaj_pozycje)
YEB_FIS_EXPORT("DF_DODAJ_PLATNOSC@FSRSCPSC", yeb::fis::DF_DODAJ_PLATNOSC)
YEB_FIS_EXPORT_PLAIN("ex_df_zamknij_paragon_ex", "D", yeb::fis::ex_df_zamknij_paragon_ex)
YEB_FIS_EXPORT_PLAIN("ex_df_zamknij_paragon", "DRSCRSCRSC", yeb::fis::ex_df_zamknij_paragon)
YEB_FIS_EXPORT("DF_ANULUJ_PARAGON@F", yeb::fis::DF_ANULUJ_PARAGON)
YEB_FIS_EXPORT_PLAIN("ex_df_dodaj_kaucje", "DDDRSC", yeb::fis::ex_df_dodaj_kaucje)
YEB_FIS_EXPORT_PLAIN("ex_df_zwroc_kaucje", "DDDRSC", yeb::fis::ex_df_zwroc_kaucje)

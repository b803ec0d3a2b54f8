#include "fiscal/receipts.hpp"

#include <mutex>

#include "fiscal/exports.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/messages.hpp"
#include "fiscal/number_text.hpp"
#include "fiscal/state.hpp"
#include "fiscal/vat_table.hpp"
#include "platform/text/fixed.hpp"
#include "shared/configuration_group.hpp"

namespace yeb::fis {
namespace {

std::mutex& forms_mutex() {
    static std::mutex m;
    return m;
}

PaymentFormNames& forms() {
    static PaymentFormNames f;
    return f;
}

// The messages of the driver codes for a line.
void line_codes(BYTE code, CString* message, const std::string& name, const std::string& quantity) {
    if (code == 31) deliver(5012, message, name);
    else if (code == 33) deliver(5015, message, name, quantity);
}

BYTE open_receipt(const std::string& text, const std::string& id, bool numbered) {
    if (BYTE refused = gate(StateTest::OutsideReceipt); refused != kDone) return refused;
    OtworzSterownik();
    return backend().open_receipt(text, id, numbered);
}

BYTE deposit(bool add, REAL number1, REAL number2, REAL amount) {
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    return backend().deposit(add, number1, number2, amount);
}

}  // namespace

std::string payment_form_name(SHORT form) {
    PaymentFormNames names;
    {
        std::lock_guard lock(forms_mutex());
        names = forms();
    }
    return names ? names(form) : std::string();
}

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
        backend().line_refused_unsent();
        return kOpenRefused;
    }
    Backend::LineAnswer answer = backend().add_line(name, q, unit, p, letter, v, d);
    if (answer.driver) line_codes(*answer.driver, message, name, q);
    return answer.code;
}

BYTE DF_DODAJ_PLATNOSC(SHORT form, CString& amount, CString* extra) {
    auto lock = lock_state();
    if (shared::Grupa_konfiguracji::read([](const shared::Grupa_konfiguracji& g) { return g.PlatnosciNaDrukarce; }) == 0)
        return kDone;
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    return backend().add_payment(form, amount, extra);
}

BYTE ex_df_zamknij_paragon_ex(REAL total) {
    auto lock = lock_state();
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    BYTE answer = backend().close_receipt_ex(number_text(total));
    ZwolnijSterownik();
    return answer;
}

BYTE ex_df_zamknij_paragon(REAL total, CString& text1, CString& text2, CString& text3) {
    auto lock = lock_state();
    if (BYTE refused = gate(StateTest::InsideReceipt); refused != kDone) return refused;
    BYTE answer = backend().close_receipt(total, text1, text2, text3);
    ZwolnijSterownik();
    return answer;
}

// Without an open session there is nothing to end: restoring the saved state then would
// put back a state the library has left long ago (even "not initialised").
void DF_ANULUJ_PARAGON() {
    auto lock = lock_state();
    if (!may_cancel()) return;
    backend().cancel_receipt();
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

// The driver-object back-end: the printer procedures' part that the driver object does,
// through the `DF` family (driver_object.cpp), with the parameters the user set up for
// it under Software\YEB\DFiskalne (DFUSTAWPARAMETRY).
#include <string>

#include "fiscal/backend.hpp"
#include "fiscal/driver_object.hpp"
#include "fiscal/fiscal.hpp"
#include "fiscal/messages.hpp"
#include "fiscal/number_text.hpp"
#include "fiscal/receipts.hpp"
#include "fiscal/state.hpp"
#include "fiscal/vat_table.hpp"
#include "platform/text/fixed.hpp"

namespace yeb::fis {
namespace {

// A refused call of the receipt ends the session; the object keeps its receipt.
BYTE ending_on_refusal(BYTE code) {
    // The code passes through unchanged, so a DF call can be wrapped in this and its result
    // returned directly.
    if (code != kDone) ZwolnijSterownik();
    return code;
}

class ObjectBackend final : public Backend {
public:
    BYTE initialise(CString* /*message*/, bool /*with_reports*/) const override {
        // Both arguments are dropped. 1 is passed either way, so an active printer gets its report
        // list on both kinds of start, and a failed check's code is not added to the word.
        return DFUSTAWPARAMETRY(1, nullptr);
    }

    void hold_session(StanBibliotekiFiskalnej& s) const override {
        // Creates the object only when the session has none, so a second call keeps the instance
        // in use.
        if (!s.ObiektSesji) s.ObiektSesji = object::create().instance;
    }

    BYTE log_in(CString& station, CString& op) const override { return DFZALOGUJ(station, op); }

    BYTE open_receipt(const std::string& text, const std::string& id,
                      bool numbered) const override {
        // A missing id, not an empty one, marks a receipt that is not numbered.
        return ending_on_refusal(
            DFNOWYPARAGON(text, numbered ? std::optional<std::string>(id) : std::nullopt));
    }

    LineAnswer add_line(const std::string& name, const std::string& quantity,
                        const std::string& unit, const std::string& price, const std::string& vat,
                        const std::string& value, const std::string& discount) const override {
        BYTE code = DFDODAJPOZYCJE(name, quantity, unit, price, vat, value, discount);
        // The object's code serves as both halves of the answer; the legacy back-end has a
        // translated result and a raw one.
        return {ending_on_refusal(code), code};
    }

    // The object's receipt cannot go on without the line: it is cancelled.
    void line_refused_unsent() const override {
        DFANULUJPARAGON();
        ZwolnijSterownik();
    }

    BYTE deposit(bool add, REAL number1, REAL number2, REAL amount) const override {
        // The numbers stay text here: 2.5 goes out with its fraction, where the legacy back-end
        // cuts it to 2.
        std::string t1 = number_text(number1), t2 = number_text(number2), ta = number_text(amount);
        return ending_on_refusal(add ? DFDODAJKAUCJE(t1, t2, ta) : DFZWROCKAUCJE(t1, t2, ta));
    }

    BYTE add_payment(SHORT form, const CString& amount, CString* extra) const override {
        std::string printer_form = DFZWROCNAZWEFORMYPLT(static_cast<BYTE>(form));
        std::string form_name = payment_form_name(form);
        // A form without a name on the printer is refused before the object is asked for a
        // payment: the receipt is cancelled and the session ended. The message goes into extra
        // when the caller gave one, a buffer here and not a text for the printer.
        if (!text::clip(printer_form).empty())
            return ending_on_refusal(DFDODAJPLATNOSC(printer_form, amount, form_name));
        deliver(31015, extra, form_name);
        DFANULUJPARAGON();
        ZwolnijSterownik();
        return kRefused;
    }

    BYTE close_receipt_ex(const std::string& total) const override {
        // A refused close does not end the session here, unlike the calls wrapped in
        // ending_on_refusal.
        return DFZAMKNIJPARAGON(total);
    }

    BYTE close_receipt(REAL, const CString&, const CString&, const CString&) const override {
        return kNotOnThisBackEnd;
    }

    void cancel_receipt() const override { DFANULUJPARAGON(); }

    // The report number has no use here: the object has one procedure for the daily report and
    // another for a period.
    void daily_report(BYTE /*number*/) const override { DFWYKONAJRAPORTDOBOWY(); }

    void period_report(BYTE /*number*/, const CString& from, const CString& to) const override {
        DFWYKONAJRAPORTOKRESOWY(from, to);
    }

    void open_drawer(std::optional<BYTE> /*drawer*/) const override { DFOTWORZSZUFLADE(); }

    bool has_display() const override { return false; }
    void show_on_display(std::string_view, std::string_view, std::string_view) const override {}

    LONG last_number(std::string_view method) const override { return object::last_number(method); }

    std::string unique_number() const override { return object::unique_number(); }
};

}  // namespace

// The state keeps this address after choose_backend, so the instance must last as long as the
// process.
const Backend& object_backend() {
    static const ObjectBackend b;
    return b;
}

}  // namespace yeb::fis

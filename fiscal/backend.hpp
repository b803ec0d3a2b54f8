// The two ways the library drives a printer: the legacy driver library (FP_ entry points,
// legacy_driver.hpp) and the driver object (the `DF` family, driver_object.hpp). The
// initialisation (DF_FISKALNY) reads which one the user set up (TrybObiektowy) and puts
// it in the state; every printer procedure then does its own checks (the gates, the
// texts of its numbers) and hands the driver's part to the back-end in force.
//
// The back-end is called with the state lock held and inside the procedure's gate.
// Where a receipt is refused, each back-end ends the session as its driver needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::fis {

struct StanBibliotekiFiskalnej;

class Backend {
public:
    virtual ~Backend() = default;

    // The rest of DF_FISKALNY once the back-end is chosen: the printer's status word.
    virtual BYTE initialise(CString* message, bool with_reports) const = 0;
    // The session's own hold on the driver (the library loaded once more, or the object).
    virtual void hold_session(StanBibliotekiFiskalnej& s) const = 0;
    virtual BYTE log_in(CString& station, CString& op) const = 0;

    // --- the receipt (the session is open) -----------------------------------------
    virtual BYTE open_receipt(const std::string& text, const std::string& id,
                              bool numbered) const = 0;
    // A line answers the procedure's code and, when the printer was reached, the
    // driver's own code (which names the line's fault to the user).
    struct LineAnswer {
        BYTE code = 0;
        std::optional<BYTE> driver;
    };
    virtual LineAnswer add_line(const std::string& name, const std::string& quantity,
                                const std::string& unit, const std::string& price,
                                const std::string& vat, const std::string& value,
                                const std::string& discount) const = 0;
    // A line refused before it reached the printer (no VAT letter for its rate).
    virtual void line_refused_unsent() const = 0;
    virtual BYTE deposit(bool add, REAL number1, REAL number2, REAL amount) const = 0;
    virtual BYTE add_payment(SHORT form, const CString& amount, CString* extra) const = 0;
    // The closes answer without ending the session; the procedure ends it.
    virtual BYTE close_receipt_ex(const std::string& total) const = 0;
    virtual BYTE close_receipt(REAL total, const CString& text1, const CString& text2,
                               const CString& text3) const = 0;
    virtual void cancel_receipt() const = 0;

    // --- outside a receipt -----------------------------------------------------------
    virtual void daily_report(BYTE number) const = 0;
    virtual void period_report(BYTE number, const CString& from, const CString& to) const = 0;
    virtual void open_drawer(std::optional<BYTE> drawer) const = 0;
    // Only the legacy printer has a customer display the library drives.
    virtual bool has_display() const = 0;
    virtual void show_on_display(std::string_view line1, std::string_view line2,
                                 std::string_view line3) const = 0;
    // The numbers and the identity the driver object keeps (0 and empty elsewhere).
    virtual LONG last_number(std::string_view method) const = 0;
    virtual std::string unique_number() const = 0;
};

const Backend& legacy_backend();
const Backend& object_backend();

}  // namespace yeb::fis

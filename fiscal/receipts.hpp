// The fiscal receipt: opened, filled with lines and deposits, paid, closed or cancelled,
// on the back-end in force. Opening starts the driver session; closing, cancelling and
// the refusals listed with each procedure end it.
//
// A legacy driver that cannot be reached (1021, 1022) is never taken as an accepted
// call: the procedure answers 1 (not active) and ends the session, after a cancel when
// a receipt may be open in the printer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/exports/types.hpp"

namespace yeb::fis {

BYTE DF_NOWY_PARAGON();
BYTE DF_NOWY_PARAGON_NUM(CString& text, CString* id);
BYTE ex_df_dodaj_pozycje(CString& name, REAL quantity, CString& unit, REAL price, BYTE vat, REAL value,
                         CString* message, std::optional<REAL> discount);
BYTE DF_DODAJ_PLATNOSC(SHORT form, CString& amount, CString* extra);
BYTE ex_df_zamknij_paragon_ex(REAL total);
BYTE ex_df_zamknij_paragon(REAL total, CString& text1, CString& text2, CString& text3);
void DF_ANULUJ_PARAGON();
BYTE ex_df_dodaj_kaucje(REAL number1, REAL number2, REAL amount, CString& unused);
BYTE ex_df_zwroc_kaucje(REAL number1, REAL number2, REAL amount, CString& unused);

// The payment-forms object of the class library (OG_SPR_QFORMYPL): the name of a form,
// or of its parent form. The module that keeps the payment forms installs it; without
// one a form has no name.
using PaymentFormNames = std::function<std::string(SHORT form)>;
void set_payment_form_names(PaymentFormNames names);  // empty: none
// The name of a form through the installed names (empty without them).
std::string payment_form_name(SHORT form);

}  // namespace yeb::fis

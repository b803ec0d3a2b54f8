// The bank account number printed on a document of a bank register: the register's own
// account, the contractor's account kept for the register, or a virtual account that the
// database makes for the contractor (YEB.WirtualnyNumerRachunku); grouped for display
// when the register asks for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

// The bank registers of the session (g_wsp_qRejestryBankowe), found by their series.
struct RejestrBankowyEntry {
    std::string Seria;            // 5
    std::string NrRachunku;       // the register's own account
    BYTE RachunekKontrahenta = 0;  // 1: print the contractor's account
    std::string TekstKrotki;      // the short text of the definition (the account prefix)
    std::string TekstDlugi;       // the long text (the bank's sort code and base)
    BYTE Grupuj = 0;              // 1: group the digits
};
void set_bank_registers(std::vector<RejestrBankowyEntry> q);

// The virtual account number: the check digits and the 24 digits of the base text, the
// prefix and the contractor's number padded with zeros; empty when they do not make one.
std::string virtual_account_number(std::string_view base, std::string_view prefix, std::int64_t contractor,
                                   std::string_view country = "PL");
// The two check digits of an account by ISO 7064 mod 97-10 over its 24 digits and country.
std::string account_check_digits(std::string_view bban, std::string_view country = "PL");
// Two digits and six groups of four, blanks and dashes removed first.
std::string group_account_digits(std::string_view number);

std::string NumerRachunku(std::string series, LONG contractor, BYTE own, CString* digits);

}  // namespace yeb::dictionaries

// The printer's VAT table and payment-form names, kept per printer in the dictionary
// table Nazwy (kind 2672) and in NazRelacje.
#pragma once

#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::fis {

inline constexpr SHORT kVatTableKind = 2672;
inline constexpr SHORT kPaymentFormKind = 736;

// kind 1 = driver-object printer, 0 = legacy; sets TabelaVAT and DrukarkaSkonfigurowana.
void GetVatTable(BYTE kind, std::string_view name);

// The letter of a VAT index (1..127) in TabelaVAT: the character at position 2 * index;
// a blank when the text is shorter. The lock must be held.
std::string vat_letter(int index);

// The printer's name of a payment form (at most 40 characters, clipped); empty when none.
std::string DFZWROCNAZWEFORMYPLT(BYTE form);

}  // namespace yeb::fis

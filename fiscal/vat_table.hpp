// GetVatTable: the printer's VAT-letter text, read once at the first initialisation.
#pragma once

#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::fis {

// kind 1 = driver-object printer, 0 = legacy; sets TabelaVAT and DrukarkaSkonfigurowana.
void GetVatTable(BYTE kind, std::string_view name);

}  // namespace yeb::fis

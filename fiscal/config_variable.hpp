// Configuration variables, read through libyeb_proc's export table.
#pragma once

#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::fis {

// Variable 995 ("Data fiskalizacji systemu", company-wide, line 0) as a day number; 0
// when it is empty, not a number, or libyeb_proc offers no variable reader.
LONG fiscalisation_date();

// A text read as the runtime reads a number: blanks around, an optional sign, digits and
// an optional fraction (dropped); anything else is 0.
long long text_number(std::string_view text);

}  // namespace yeb::fis

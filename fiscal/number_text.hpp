// Numbers as the printer receives them: the runtime's plain number-to-text conversion
// (a point, no grouping, at most 20 characters). DECIMAL values cross the exports as
// REAL; their shortest round-trip text is the decimal the caller meant (3.49, not
// 3.4900000000000002).
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::fis {

// Empty for a value without a decimal form (NaN, infinite, too large): the driver then
// refuses the text instead of receiving a wrong number.
std::string number_text(REAL v);

// A whole number for a SHORT parameter of the driver: the fraction cut off, kept within
// the SHORT range (0 for a value without a decimal form).
SHORT whole_short(REAL v);

}  // namespace yeb::fis

// Hexadecimal conversions of the utilities: a byte as two digits, a LONG as eight.
#pragma once

#include <string>

#include "platform/exports/types.hpp"

namespace yeb::dictionaries {

// Two upper-case hexadecimal digits, high nibble first.
std::string QZBHEX(BYTE value);
// Eight upper-case hexadecimal digits of the value taken as unsigned, leading zeros kept.
std::string QZHEX(LONG value);

}  // namespace yeb::dictionaries

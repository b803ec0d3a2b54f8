// A packed decimal (DECIMAL/PDECIMAL of any size and scale) as it crosses an export: by
// reference, decorated "6Number". The host converts a decimal text into one.
#pragma once

#include <string_view>

#include "platform/num/decimal.hpp"

namespace yeb {

struct Number {
    static constexpr std::string_view yeb_export_name = "Number";
    num::Decimal value;
};

}  // namespace yeb

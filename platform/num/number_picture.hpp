// The runtime's number pictures ("@n-15.2", "@n13_`2", "n015.2", "@n8.2~ MB~"):
//   ["@"] "N"|"n" ["-"] ["~text~"] ["_"] width [grouping] [decimal places] ["~text~"] ["B"]
// "-": room for a leading minus is part of the width (a negative value shows its minus
// either way). "_" before the width: no grouping; a width starting with "0": zero fill
// (no grouping either). Grouping after the width: none = ",", "." or "_" (blanks). Decimal
// symbol: "." period, "`" comma, "v" places shown without a symbol. "~text~" is literal
// text, "B" blanks a zero. The value is rounded half away from zero to the places and
// right-aligned in the width, which counts everything shown; a value that does not fit
// fills the width with "#".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/num/decimal.hpp"

namespace yeb::num {

struct NumberPicture {
    bool minus = false;            // "@N-"
    bool zero_fill = false;
    int width = 0;
    char grouping = ',';           // ',', '.', ' ' or '\0' (none)
    char decimal = '\0';           // '.', ',', 'v' (no symbol) or '\0' (no places)
    int places = 0;
    std::string prefix, suffix;    // literal texts (UTF-8)
    bool blank_when_zero = false;
};

// nullopt when the text is not a number picture (trailing blanks are allowed).
std::optional<NumberPicture> parse_number_picture(std::string_view picture);

// Exactly `width` characters. A text that is no number picture formats the value
// plainly (all its places, "." and "-").
std::string format_number(const Decimal& value, const NumberPicture& picture);
std::string format_number(const Decimal& value, std::string_view picture);
std::string format_number(double value, std::string_view picture);

// A text shown by the picture, back as a number: literals, blanks and grouping are
// skipped, the minus may lead or trail; blank text is 0. nullopt when it is no number.
std::optional<Decimal> deformat_number(std::string_view text, const NumberPicture& picture);
std::optional<Decimal> deformat_number(std::string_view text, std::string_view picture);

}  // namespace yeb::num

// Polish text as the runtime and the company database treat it: the runtime's upper and
// lower case mapping and its collating order, case-insensitive with trailing blanks
// ignored. All texts are UTF-8.
//
// Case: ASCII letters and the runtime's 40 letter pairs of the Central European code page;
// every other character stays as it is. Order: the runtime's sequence of the 255 byte
// values of windows-1250 (NUL first); characters outside the code page sort after all of
// them, by code point. Trailing blanks (U+0020) are cut before comparing, then the shorter
// text of an equal prefix sorts first.
#pragma once

#include <string>
#include <string_view>

namespace yeb::text {

std::string upper(std::string_view s);
std::string lower(std::string_view s);

char32_t upper_char(char32_t c);
char32_t lower_char(char32_t c);

// <0, 0, >0 in the runtime's collating order, case-insensitive, trailing blanks ignored
// ('Ą' == 'ą', "abc" == "ABC  ").
int compare_ci(std::string_view a, std::string_view b);

// The same order, case-sensitive (upper before lower of one letter), trailing blanks ignored.
int compare_cs(std::string_view a, std::string_view b);

// Byte strings whose plain (memcmp) order is compare_ci's order; equal keys exactly
// when compare_ci gives 0.
std::string sort_key_ci(std::string_view s);

// Position of a character in the collating order (0 = NUL .. 255 the last letter of the
// code page; outside the code page 256 + code point).
unsigned collation_rank(char32_t c);

}  // namespace yeb::text

// Polish text as the runtime and the original database treat it: the runtime's upper and
// lower case mapping and its collating order, case-insensitive with trailing blanks
// ignored. All texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace yeb::text {

std::string upper(std::string_view s);
std::string lower(std::string_view s);

// <0, 0, >0 in the runtime's collating order, case-insensitive, trailing blanks ignored
// ('Ą' == 'ą', "abc" == "ABC  ").
int compare_ci(std::string_view a, std::string_view b);

// The same order, case-sensitive (upper before lower of one letter), trailing blanks ignored.
int compare_cs(std::string_view a, std::string_view b);

}  // namespace yeb::text

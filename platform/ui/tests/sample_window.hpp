// A small window procedure used by the tests of every backend: two tabs, entries, a
// list and buttons, run through the standard window frame.
#pragma once

#include <string>
#include <vector>

namespace yeb::ui::sample {

inline constexpr const char* kTitle = "Okno przykładowe";
inline constexpr const char* kProcedure = "OknoPrzykladowe";

struct Result {
    int result = 1;            // 0 accepted, 1 not
    std::string name, code, row;
    std::vector<std::string> events;  // "Accepted ?Nazwa", in the order the procedure saw them
};

Result run();

}  // namespace yeb::ui::sample

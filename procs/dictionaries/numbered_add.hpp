// Adding a row under the number that the database proposes (its highest plus one): three
// tries, then standard warning 25 asks whether to go on.
#pragma once

#include <cstdint>
#include <functional>

namespace yeb::dictionaries {

enum class NumberedAdd {
    added,      // the row is in
    settled,    // a failure the caller resolved (the row was already there)
    no_number,  // the proposal failed
    declined,   // the user did not retry
};

// `propose` answers the next number (0: none); `add` tries the row with it; `settle`, asked
// after a failed addition, answers true when the failure needs no further try.
NumberedAdd add_numbered(const char* table, const std::function<std::int32_t()>& propose,
                         const std::function<bool(std::int32_t)>& add, const std::function<bool()>& settle);

}  // namespace yeb::dictionaries

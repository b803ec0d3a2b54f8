/*
 * Runs the retry loop around the caller's callbacks: a number is proposed, the row is tried under
 * it, and a failure counts as a try only if the caller cannot settle it.
 */
#include "procs/dictionaries/numbered_add.hpp"

#include "platform/msg/message_service.hpp"

namespace yeb::dictionaries {

NumberedAdd add_numbered(const char* table, const std::function<std::int32_t()>& propose,
                         const std::function<bool(std::int32_t)>& add, const std::function<bool()>& settle) {
    constexpr int kTries = 3;
    int tries = 0;
    for (;;) {
        // Asked again in every round, so a number taken meanwhile is not tried twice.
        const std::int32_t number = propose();
        if (number == 0) return NumberedAdd::no_number;
        if (add(number)) return NumberedAdd::added;
        if (settle()) return NumberedAdd::settled;
        if (++tries < kTries) continue;
        if (msg::STANDARDWARNING(25, table) != msg::RETRY) return NumberedAdd::declined;
        tries = 0;
    }
}

}  // namespace yeb::dictionaries

/*
 * Reads a Variant's stored alternative as a number or as text, with 0 or an empty string for the
 * empty value.
 */
#include "platform/com/variant.hpp"

#include <charconv>

namespace yeb::com {

std::int64_t Variant::as_integer() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    if (auto* s = std::get_if<std::string>(&v_)) {
        std::string_view t = *s;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        // from_chars accepts a minus but no plus, and stops at the first non-digit: " +12abc"
        // reads as 12.
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        return ec == std::errc{} ? n : 0;
    }
    return 0;
}

std::string Variant::as_string() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b ? "1" : "0";
    if (auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return {};
}

}  // namespace yeb::com

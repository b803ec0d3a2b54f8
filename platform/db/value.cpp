/*
 * Prepares text for binding to SQL statements and turns stored values back into strings or
 * integers. Text takes a quick path when it is plain ASCII; otherwise it is cut, checked as UTF-8
 * and, failing that, converted into a buffer the caller owns. The value readers test the variant's
 * alternatives in turn and fall back to "" or 0.
 */
#include "platform/db/value.hpp"

#include <charconv>
#include <cstdio>

#include "platform/text/cp1250.hpp"
#include "platform/text/utf8.hpp"

namespace yeb::db {

std::string_view bound_text(std::string_view s, std::string& converted) {
    // Most texts are plain ASCII without NUL and without trailing blanks: bound as they are.
    if (s.empty() || s.back() != ' ') {
        // Subtracting 1 as unsigned wraps a NUL to a huge number, so one comparison admits just
        // bytes 1 to 0x7f.
        bool plain = true;
        for (char ch : s) plain &= static_cast<unsigned char>(ch) - 1u < 0x7fu;
        if (plain) return s;
    }
    // The cut comes before the trimming, so blanks ahead of the NUL go too: "ab \0x" becomes "ab".
    auto z = s.find('\0');
    if (z != std::string_view::npos) s = s.substr(0, z);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // The result still views the caller's bytes here, and views `converted` after a conversion, so
    // both must outlive the binding.
    if (text::is_utf8(s)) return s;
    // Never stored malformed (SQLite would keep the bytes, PostgreSQL refuses them).
    converted = text::cp1250_to_utf8(s);
    return converted;
}

std::string value_text(const Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // Fifteen significant digits keep 0.1 as "0.1"; seventeen would show 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

std::int64_t value_integer(const Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    if (auto* s = std::get_if<std::string>(&v)) {
        std::size_t p = 0;
        while (p < s->size() && (*s)[p] == ' ') ++p;
        std::int64_t r = 0;
        // Parsing stops at the first character that is not a digit and ignores the rest, so "12.7"
        // gives 12 and "1e3" gives 1.
        auto res = std::from_chars(s->data() + p, s->data() + s->size(), r);
        if (res.ec == std::errc()) return r;
        // Reached by text with no leading integer, such as ".9e1", which gives 9.
        double d = 0;
        auto rd = std::from_chars(s->data() + p, s->data() + s->size(), d);
        if (rd.ec == std::errc()) return static_cast<std::int64_t>(d);
    }
    return 0;
}

std::string scaled_text(std::int64_t units, int scale) {
    const bool negative = units < 0;
    // Negating as unsigned gives the right magnitude even for the lowest 64-bit value, which has
    // no positive signed counterpart.
    std::string digits = std::to_string(negative ? -static_cast<unsigned long long>(units)
                                                 : static_cast<unsigned long long>(units));
    if (scale > 0) {
        // Zeros are added until one digit stands before the point: (-5, 2) goes "5", "005",
        // "0.05", and the sign makes it "-0.05".
        if (digits.size() <= static_cast<std::size_t>(scale))
            digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

}  // namespace yeb::db

// Text fields of fixed width as the data dictionary declares them: a STRING(n) keeps n
// characters, a CSTRING(n) n-1. Every assignment cuts to the width at a character
// boundary and clips trailing blanks, so a field never holds more than it may.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/fixed.hpp"

namespace yeb::shared {

enum class TextKind { String, CString };

template <std::size_t N, TextKind K>
class FixedText {
public:
    static constexpr std::size_t width = N;
    static constexpr std::size_t max_chars = K == TextKind::String ? N : (N == 0 ? 0 : N - 1);

    FixedText() = default;
    FixedText(std::string_view s) : value_(keep(s)) {}  // NOLINT: assigning text is the point
    FixedText& operator=(std::string_view s) {
        value_ = keep(s);
        return *this;
    }

    const std::string& str() const { return value_; }
    operator const std::string&() const { return value_; }  // NOLINT
    operator std::string_view() const { return value_; }    // NOLINT
    bool empty() const { return value_.empty(); }
    void clear() { value_.clear(); }

    // Compared as the runtime compares fixed texts: trailing blanks do not count.
    friend bool operator==(const FixedText& a, std::string_view b) { return text::equal_clipped(a.value_, b); }
    friend bool operator==(const FixedText& a, const FixedText& b) { return a.value_ == b.value_; }

private:
    static std::string keep(std::string_view s) {
        return K == TextKind::String ? text::string_value(s, N) : text::cstring_value(s, N);
    }
    std::string value_;
};

template <std::size_t N>
using FixedString = FixedText<N, TextKind::String>;
template <std::size_t N>
using FixedCString = FixedText<N, TextKind::CString>;

}  // namespace yeb::shared

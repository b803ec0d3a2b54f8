// Values that cross into and out of SQL: statement parameters (views, no copies) and
// owned values (one-value queries, server functions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace yeb::db {

// Raw bytes as a parameter (a text parameter is bound as text, this one as binary).
struct BytesView {
    std::string_view data;
};

class Param {
public:
    enum class Kind : std::uint8_t { null, integer, real, text, bytes, scaled };

    Param() = default;
    Param(std::nullptr_t) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Param(T v) : kind_(Kind::integer), i_(static_cast<std::int64_t>(v)) {}
    Param(bool v) : kind_(Kind::integer), i_(v ? 1 : 0) {}
    Param(double v) : kind_(Kind::real), d_(v) {}
    Param(std::string_view v) : kind_(Kind::text), s_(v) {}
    Param(const char* v) : kind_(Kind::text), s_(v) {}
    Param(const std::string& v) : kind_(Kind::text), s_(v) {}
    Param(BytesView v) : kind_(Kind::bytes), s_(v.data) {}
    // An exact decimal as `units` / 10^scale (a DECIMAL column's value).
    static Param scaled(std::int64_t units, int scale) {
        Param p;
        p.kind_ = Kind::scaled;
        p.i_ = units;
        p.scale_ = static_cast<std::uint8_t>(scale);
        return p;
    }

    Kind kind() const { return kind_; }
    std::int64_t integer() const { return i_; }
    double real() const { return d_; }
    std::string_view text() const { return s_; }
    int scale() const { return scale_; }

private:
    Kind kind_ = Kind::null;
    std::uint8_t scale_ = 0;
    std::int64_t i_ = 0;
    double d_ = 0;
    std::string_view s_;
};

// An owned value: NULL, integer, real or text (bytes travel as text of raw bytes).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// What a text parameter binds, the same on both engines: cut at its first zero byte and
// its trailing blanks, and, when it is not UTF-8, taken as windows-1250 (the callers' code
// page) and converted into `converted`, which the result then views.
std::string_view bound_text(std::string_view s, std::string& converted);

std::string value_text(const Value& v);       // NULL gives ""
std::int64_t value_integer(const Value& v);   // NULL or non-numeric text gives 0

// "-123.45" for (-12345, 2): every place of the scale.
std::string scaled_text(std::int64_t units, int scale);

}  // namespace yeb::db

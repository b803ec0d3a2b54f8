// Exact decimal fixed point, as the runtime's DECIMAL: up to 38 significant digits and
// up to 31 places. Every rounding is half away from zero. A result that does not fit
// throws std::overflow_error; division by zero throws std::domain_error.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yeb::num {

__extension__ typedef __int128 int128;

class Decimal {
public:
    static constexpr int kMaxDigits = 38;
    static constexpr int kMaxScale = 31;

    constexpr Decimal() = default;
    constexpr Decimal(long long v) : coef_(v) {}  // NOLINT: integers convert freely

    // units / 10^scale, e.g. from_units(12345, 2) is 123.45.
    static Decimal from_units(long long units, int scale);

    // "-123.45", surrounding blanks allowed, "+" or "-", no exponent. Places past the
    // 31st are rounded off; nullopt for anything else or a value that does not fit.
    static std::optional<Decimal> parse(std::string_view text);

    // The double's shortest round-trip text taken as exact (1.005 is 1.005, not
    // 1.00499999...); nullopt for NaN, infinities and values past 38 digits.
    static std::optional<Decimal> from_double(double v);

    // All places of the scale, "." and a leading "-": "-1.50", "0.005", "12".
    std::string to_string() const;
    double to_double() const;  // the nearest double

    int scale() const { return scale_; }
    int sign() const { return (coef_ > 0) - (coef_ < 0); }
    bool is_zero() const { return coef_ == 0; }
    int128 coefficient() const { return coef_; }

    // To exactly `places` places (0..31), halves away from zero.
    Decimal round(int places) const;

    Decimal abs() const;
    Decimal operator-() const;

    // Exact: the scale is the larger one (product: the sum, rounded to 31 at most).
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);

    // Numeric order: 1.5 == 1.50.
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

private:
    int128 coef_ = 0;
    int scale_ = 0;

    friend Decimal make_decimal(int128 coef, int scale);
};

// Results rounded half away from zero to `scale` places.
Decimal add(const Decimal& a, const Decimal& b, int scale);
Decimal sub(const Decimal& a, const Decimal& b, int scale);
Decimal mul(const Decimal& a, const Decimal& b, int scale);
Decimal div(const Decimal& a, const Decimal& b, int scale);

// x rounded to `places` in decimal arithmetic (halves away from zero), back as a double;
// a value that has no decimal form (NaN, infinite, too large) comes back unchanged.
double round_real(double x, int places);

}  // namespace yeb::num

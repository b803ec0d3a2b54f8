/*
 * Computes with decimals held as a signed 128-bit coefficient and a scale, the coefficient's
 * magnitude staying below 10^38. Operations whose scales already match are tried directly in 128
 * bits; the others widen to a sign and a 256-bit magnitude, bring operands to a common scale where
 * needed, and end in narrow, which rounds once and checks the range. Text and doubles enter
 * through parse and from_double, and round_real chains from_double, round and to_double.
 */
#include "platform/num/decimal.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace yeb::num {

__extension__ typedef unsigned __int128 uint128;

namespace {

// 10^38 is the largest power of ten that 128 bits can hold, so the table ends there and larger
// shifts have to go in steps.
constexpr std::array<uint128, 39> make_pow10() {
    std::array<uint128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}
constexpr std::array<uint128, 39> kPow10 = make_pow10();
// 10^38 is less than 2^127, so a magnitude under this limit also fits int128 with either sign and
// can be negated without overflow.
constexpr uint128 kLimit = kPow10[Decimal::kMaxDigits];  // magnitudes stay below

[[noreturn]] void overflow() { throw std::overflow_error("decimal value out of range"); }

void check_scale(int scale) {
    if (scale < 0 || scale > Decimal::kMaxScale) throw std::invalid_argument("decimal scale out of range");
}

// The cast comes before the minus: negating the lowest int128 as a signed value would overflow,
// while unsigned negation gives its magnitude.
uint128 magnitude(int128 v) { return v < 0 ? -static_cast<uint128>(v) : static_cast<uint128>(v); }

// Unsigned 256-bit value, just what scaling, products and quotients need.
struct U256 {
    uint128 hi = 0, lo = 0;
};

bool less(const U256& a, const U256& b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }

U256 plus(const U256& a, const U256& b) {
    U256 r{a.hi + b.hi, a.lo + b.lo};
    // An unsigned sum that wrapped is smaller than either operand, which reveals the carry.
    if (r.lo < a.lo) ++r.hi;
    return r;
}

U256 minus(const U256& a, const U256& b) {  // a >= b
    U256 r{a.hi - b.hi, a.lo - b.lo};
    if (a.lo < b.lo) --r.hi;
    return r;
}

U256 mul_wide(uint128 a, uint128 b) {
    const uint128 mask = ~static_cast<std::uint64_t>(0);
    const uint128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const uint128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Adds the three parts that land in bits 64..127. Each is below 2^64, so the sum cannot wrap,
    // and its upper half is the carry into r.hi.
    const uint128 mid = (p00 >> 64) + (p01 & mask) + (p10 & mask);
    U256 r;
    r.lo = (p00 & mask) | (mid << 64);
    r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
    return r;
}

// a * m; false when the product passes 256 bits.
bool mul_by(const U256& a, uint128 m, U256& out) {
    // Both products are computed before out is written, because scale_up passes the same object as
    // a and out.
    const U256 low = mul_wide(a.lo, m);
    const U256 high = mul_wide(a.hi, m);
    if (high.hi != 0) return false;
    out.lo = low.lo;
    out.hi = low.hi + high.lo;
    // A wrapped sum is smaller than low.hi. On false, out may already be overwritten, so the
    // caller must not go on using it.
    return out.hi >= low.hi;
}

bool scale_up(U256& a, int k) {
    while (k > 0) {
        // Goes in steps the table can serve: k = 50 multiplies by 10^38 and then by 10^12. A k of
        // 0 or less changes nothing.
        const int step = k > 38 ? 38 : k;
        if (!mul_by(a, kPow10[static_cast<std::size_t>(step)], a)) return false;
        k -= step;
    }
    return true;
}

// n / d rounded half away from zero (d > 0), or cut when !round.
U256 div_round(const U256& n, uint128 d, bool round = true) {
    U256 q;
    uint128 r = 0;
    if (n.hi == 0) {
        q.lo = n.lo / d;
        r = n.lo % d;
    } else {
        // Binary long division, one quotient bit per round from the top; r stays below d between
        // rounds.
        for (int i = 255; i >= 0; --i) {
            const uint128 bit = i >= 128 ? (n.hi >> (i - 128)) & 1 : (n.lo >> i) & 1;
            // Doubling r can push a bit out of 128. The true remainder is then above d for
            // certain, and the wrapping subtraction still leaves the right value.
            const bool carry = (r >> 127) != 0;
            r = (r << 1) | bit;
            const bool set = carry || r >= d;
            if (set) r -= d;
            if (i >= 128) q.hi |= static_cast<uint128>(set) << (i - 128);
            else q.lo |= static_cast<uint128>(set) << i;
        }
    }
    // Asks whether 2r >= d without doubling r, which could overflow. For 5 / 2 the quotient is 2
    // and r is 1; 1 >= 2 - 1 holds, giving 3.
    if (round && r >= d - r) q = plus(q, U256{0, 1});
    return q;
}

// A signed wide intermediate at some scale.
struct Wide {
    bool neg = false;
    U256 mag;
    int scale = 0;
};

Wide widen(const Decimal& d) { return Wide{d.sign() < 0, U256{0, magnitude(d.coefficient())}, d.scale()}; }

// The scale must not be below the operand's own, since scale_up cannot drop places; callers pass
// the larger scale of the two operands.
Wide aligned(const Decimal& d, int scale) {
    Wide w = widen(d);
    scale_up(w.mag, scale - w.scale);  // at most 10^38 * 10^31: always fits
    w.scale = scale;
    return w;
}

// Both operands must have the same scale. With unlike signs the smaller magnitude is taken from
// the larger, as minus requires, and the larger one's sign wins: 1.50 + -2.25 becomes 225 - 150
// with a minus, -0.75.
Wide wide_sum(const Wide& a, const Wide& b) {
    Wide r{a.neg, {}, a.scale};
    if (a.neg == b.neg) {
        r.mag = plus(a.mag, b.mag);
    } else if (less(a.mag, b.mag)) {
        r.neg = b.neg;
        r.mag = minus(b.mag, a.mag);
    } else {
        r.mag = minus(a.mag, b.mag);
    }
    return r;
}

}  // namespace

// Checks nothing, so callers must have tested the coefficient. It stands outside the unnamed
// namespace because the friend declaration in Decimal names a function of yeb::num.
Decimal make_decimal(int128 coef, int scale) {
    Decimal d;
    d.coef_ = coef;
    d.scale_ = scale;
    return d;
}

namespace {

Decimal narrow(Wide w, int scale) {
    check_scale(scale);
    if (scale > w.scale) {
        if (!scale_up(w.mag, scale - w.scale)) overflow();
    } else if (scale < w.scale) {
        int k = w.scale - scale;
        // Cutting first and rounding only at the last step rounds the whole quotient
        // correctly: the cut part never carries a half.
        if (k > 38) {
            // A product of two 31-place values has scale 62; taking it to 0 places cuts 24 digits
            // here and rounds away the other 38 below.
            w.mag = div_round(w.mag, kPow10[static_cast<std::size_t>(k - 38)], false);
            k = 38;
        }
        w.mag = div_round(w.mag, kPow10[static_cast<std::size_t>(k)]);
    }
    // Tested after rounding, because rounding up can itself carry 38 nines to 10^38.
    if (w.mag.hi != 0 || w.mag.lo >= kLimit) overflow();
    const auto m = static_cast<int128>(w.mag.lo);
    return make_decimal(w.neg ? -m : m, scale);
}

}  // namespace

Decimal Decimal::from_units(long long units, int scale) {
    check_scale(scale);
    return make_decimal(units, scale);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool neg = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        neg = text.front() == '-';
        text.remove_prefix(1);
    }
    uint128 coef = 0;
    int scale = 0;
    bool point = false, any = false, round_up = false, dropped = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        any = true;
        if (point && scale == kMaxScale) {
            // The first dropped digit alone decides the rounding: 5 or more is at least half.
            // Later digits are still checked to be digits but have no weight.
            if (!dropped) round_up = c >= '5';
            dropped = true;
            continue;
        }
        coef = coef * 10 + static_cast<unsigned>(c - '0');
        if (coef >= kLimit) return std::nullopt;
        if (point) ++scale;
    }
    // Refuses an empty text, a lone sign and a lone point, while "5." and ".5" pass.
    if (!any) return std::nullopt;
    if (round_up && ++coef >= kLimit) return std::nullopt;
    const auto m = static_cast<int128>(coef);
    return make_decimal(neg ? -m : m, scale);
}

std::optional<Decimal> Decimal::from_double(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    // Shortest round-trip digits d1.d2d3...e±x: at most 17 digits.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = sci.find('e');
    int exp = 0;
    // from_chars takes a leading minus but no plus, so the plus is stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp);
    uint128 digits = 0;
    int n = 0;
    for (char c : sci.substr(0, e)) {
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<unsigned>(c - '0');
            ++n;
        }
    }
    const bool neg = sci.front() == '-';
    // v = digits * 10^-places
    int places = n - 1 - exp;
    if (places < 0) {
        // With exp at most 37 the power stays inside the table and the product below 10^38.
        if (exp >= kMaxDigits) return std::nullopt;
        digits *= kPow10[static_cast<std::size_t>(-places)];
        places = 0;
    } else if (places > kMaxScale) {
        const int drop = places - kMaxScale;
        // Digits are below 10^n, so with drop > n they are under a tenth of the divisor. The test
        // also keeps the table index at 17 or less.
        if (drop > n) return Decimal{};  // below half of the last place
        const uint128 p = kPow10[static_cast<std::size_t>(drop)];
        const uint128 r = digits % p;
        digits = digits / p + (r >= p - r ? 1 : 0);
        places = kMaxScale;
    }
    if (digits >= kLimit) return std::nullopt;
    const auto m = static_cast<int128>(digits);
    return make_decimal(neg ? -m : m, places);
}

std::string Decimal::to_string() const {
    uint128 m = magnitude(coef_);
    char buf[48];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    while (len <= scale_) buf[len++] = '0';
    std::string out;
    out.reserve(static_cast<std::size_t>(len) + 2);
    if (coef_ < 0) out.push_back('-');
    for (int i = len - 1; i >= 0; --i) {
        out.push_back(buf[i]);
        if (i == scale_ && i != 0) out.push_back('.');
    }
    return out;
}

double Decimal::to_double() const {
    // Going through the text leaves a single rounding, done by from_chars; converting the
    // coefficient and dividing by a power of ten could round twice.
    const std::string s = to_string();
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

Decimal Decimal::round(int places) const {
    check_scale(places);
    if (places == scale_) return *this;
    if (places < scale_) {
        // Dropping places only shrinks the coefficient, so 128 bits are enough: 1.25 to one place
        // gives 125 / 10 = 12, remainder 5, so 13, which is 1.3. Adding places goes through narrow
        // below and can throw.
        const uint128 p = kPow10[static_cast<std::size_t>(scale_ - places)];
        const uint128 m = magnitude(coef_);
        uint128 q = m / p;
        const uint128 r = m % p;
        if (r >= p - r) ++q;
        const auto s = static_cast<int128>(q);
        return make_decimal(coef_ < 0 ? -s : s, places);
    }
    return narrow(widen(*this), places);
}

Decimal Decimal::abs() const { return make_decimal(coef_ < 0 ? -coef_ : coef_, scale_); }
Decimal Decimal::operator-() const { return make_decimal(-coef_, scale_); }

namespace {

Decimal sum(const Decimal& a, const Decimal& b, bool negate_b, int scale) {
    const int128 bc = negate_b ? -b.coefficient() : b.coefficient();
    if (a.scale() == b.scale() && scale == a.scale()) {
        int128 r;
        // Two coefficients below 10^38 can add up to more than 2^127, so the addition itself is
        // checked before the limit.
        if (__builtin_add_overflow(a.coefficient(), bc, &r) || magnitude(r) >= kLimit) overflow();
        return make_decimal(r, scale);
    }
    const int s = a.scale() > b.scale() ? a.scale() : b.scale();
    Wide wb = aligned(b, s);
    if (negate_b) wb.neg = !wb.neg && !b.is_zero();
    // The exact sum is rounded only once, at the end: 1.5 + 2.25 at scale 1 is 375 at two places,
    // then 3.8.
    return narrow(wide_sum(aligned(a, s), wb), scale);
}

Decimal product(const Decimal& a, const Decimal& b, int scale) {
    const int s = a.scale() + b.scale();
    int128 r;
    if (s == scale && !__builtin_mul_overflow(a.coefficient(), b.coefficient(), &r)) {
        if (magnitude(r) < kLimit) return make_decimal(r, scale);
        // No places are to be dropped here, so rounding could not bring the product back under the
        // limit.
        overflow();
    }
    Wide w{(a.sign() < 0) != (b.sign() < 0), mul_wide(magnitude(a.coefficient()), magnitude(b.coefficient())), s};
    if (w.mag.hi == 0 && w.mag.lo == 0) w.neg = false;
    return narrow(w, scale);
}

int max_scale(const Decimal& a, const Decimal& b) { return a.scale() > b.scale() ? a.scale() : b.scale(); }

}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) { return sum(a, b, false, max_scale(a, b)); }
Decimal operator-(const Decimal& a, const Decimal& b) { return sum(a, b, true, max_scale(a, b)); }
Decimal operator*(const Decimal& a, const Decimal& b) {
    const int s = a.scale() + b.scale();
    return product(a, b, s > Decimal::kMaxScale ? Decimal::kMaxScale : s);
}

Decimal add(const Decimal& a, const Decimal& b, int scale) { return sum(a, b, false, scale); }
Decimal sub(const Decimal& a, const Decimal& b, int scale) { return sum(a, b, true, scale); }
Decimal mul(const Decimal& a, const Decimal& b, int scale) { return product(a, b, scale); }

Decimal div(const Decimal& a, const Decimal& b, int scale) {
    check_scale(scale);
    if (b.is_zero()) throw std::domain_error("decimal division by zero");
    // a/b at `scale` places = (ca * 10^e) / cb with e = scale + sb - sa.
    const int e = scale + b.scale() - a.scale();
    U256 n{0, magnitude(a.coefficient())};
    U256 d{0, magnitude(b.coefficient())};
    if (e >= 0) {
        // A numerator past 256 bits over a divisor below 10^38 leaves a quotient above 10^39,
        // which no Decimal can hold.
        if (!scale_up(n, e)) overflow();
    } else if (!scale_up(d, -e) || d.hi != 0) {
        return make_decimal(0, scale);  // the divisor exceeds twice the dividend: rounds to 0
    }
    Wide w{(a.sign() < 0) != (b.sign() < 0), div_round(n, d.lo), scale};
    if (w.mag.hi == 0 && w.mag.lo == 0) w.neg = false;
    return narrow(w, scale);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (a.scale() == b.scale()) return a.coefficient() <=> b.coefficient();
    if (a.sign() != b.sign()) return a.sign() <=> b.sign();
    const int s = max_scale(a, b);
    const Wide wa = aligned(a, s), wb = aligned(b, s);
    // Magnitudes are compared, so the answer turns round for negatives: -1.5 against -1.25 is 150
    // against 125, and the larger magnitude is the lesser value.
    if (less(wa.mag, wb.mag)) return a.sign() < 0 ? std::strong_ordering::greater : std::strong_ordering::less;
    if (less(wb.mag, wa.mag)) return a.sign() < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

double round_real(double x, int places) {
    const auto d = Decimal::from_double(x);
    if (!d) return x;
    try {
        // 1.005 to two places gives 1.01, as the shortest decimal text is rounded and not the
        // binary value just below it. A places value outside 0..31 still throws
        // std::invalid_argument.
        return d->round(places).to_double();
    } catch (const std::overflow_error&) {
        return x;
    }
}

}  // namespace yeb::num

/*
 * Turns day numbers into date text and back for two picture forms. Both entry points parse the
 * picture first and then work through a year, month and day: format_date adds kDayZero and splits
 * the resulting day count, while deformat_date reads the fields in order, checks them against the
 * calendar and subtracts kDayZero again. Input they reject gives an empty string or nullopt.
 */
#include "platform/num/date_picture.hpp"

#include <cstdio>

#include "platform/text/fixed.hpp"

namespace yeb::num {
namespace {

// Civil calendar <-> days since 1970-01-01 (proleptic Gregorian).
constexpr std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end, where it shifts no other month.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is lowered by 399 first; year -1 lands in
    // era -1 and yoe stays in 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t y;
    int m, d;
};

constexpr Civil civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The divisions take the leap days out before the split by 365. On an era's last day 146096 -
    // 100 + 4 - 1 = 145999 gives year 399; without the last term it would be 400, outside the era.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

constexpr std::int64_t kDayZero = days_from_civil(1800, 12, 28);
static_assert(days_from_civil(1990, 1, 1) - kDayZero == 69035);

constexpr int days_in_month(std::int64_t y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

enum class Form { dmy_slash, ymd_dash };

struct DatePicture {
    Form form;
    bool zero = false;
};

std::optional<DatePicture> parse_picture(std::string_view p) {
    p = text::clip(p);
    std::size_t pos = 0;
    if (pos < p.size() && p[pos] == '@') ++pos;
    if (pos >= p.size() || (p[pos] != 'd' && p[pos] != 'D')) return std::nullopt;
    ++pos;
    DatePicture pic{Form::dmy_slash};
    if (pos < p.size() && p[pos] == '0') {
        pic.zero = true;
        ++pos;
    }
    // The rest must match as a whole, so "@D" alone or "d6x" is refused.
    const std::string_view num = p.substr(pos);
    if (num == "6") pic.form = Form::dmy_slash;
    else if (num == "17") pic.form = Form::ymd_dash;
    else return std::nullopt;
    return pic;
}

// A run of 1..max digits at pos.
std::optional<int> read_field(std::string_view s, std::size_t& pos, std::size_t min, std::size_t max) {
    std::size_t n = 0;
    int v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && n < max) {
        v = v * 10 + (s[pos] - '0');
        ++pos, ++n;
    }
    if (n < min) return std::nullopt;
    return v;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::string format_date(std::int32_t day_number, std::string_view picture) {
    const auto pic = parse_picture(picture);
    if (!pic || day_number <= 0) return {};
    const Civil c = civil_from_days(kDayZero + day_number);
    char buf[32];
    if (pic->form == Form::ymd_dash) {
        std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(c.y), c.m, c.d);
    } else {
        std::snprintf(buf, sizeof buf, pic->zero ? "%02d/%02d/%04lld" : "%2d/%02d/%04lld", c.d, c.m,
                      static_cast<long long>(c.y));
    }
    return buf;
}

std::optional<std::int32_t> deformat_date(std::string_view text, std::string_view picture) {
    const auto pic = parse_picture(picture);
    if (!pic) return std::nullopt;
    text = text::clip(text);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Mirrors format_date, which shows day 0 as empty text.
    if (text.empty()) return 0;
    std::size_t pos = 0;
    std::optional<int> y, m, d;
    if (pic->form == Form::ymd_dash) {
        y = read_field(text, pos, 4, 4);
        if (!y || !expect(text, pos, '-')) return std::nullopt;
        m = read_field(text, pos, 1, 2);
        if (!m || !expect(text, pos, '-')) return std::nullopt;
        d = read_field(text, pos, 1, 2);
    } else {
        d = read_field(text, pos, 1, 2);
        if (!d || !expect(text, pos, '/')) return std::nullopt;
        m = read_field(text, pos, 1, 2);
        if (!m || !expect(text, pos, '/')) return std::nullopt;
        y = read_field(text, pos, 4, 4);
    }
    if (!d || !y || pos != text.size()) return std::nullopt;
    // The month is checked before days_in_month uses it as a table index; *m is set here because
    // both branches return early without it.
    if (*m < 1 || *m > 12 || *d < 1 || *d > days_in_month(*y, *m)) return std::nullopt;
    const std::int64_t day = days_from_civil(*y, *m, *d) - kDayZero;
    // 1800-12-28 itself is refused too, since 0 already stands for no date.
    if (day <= 0) return std::nullopt;
    // The year has four digits at most, so the day number stays near three million and fits.
    return static_cast<std::int32_t>(day);
}

}  // namespace yeb::num

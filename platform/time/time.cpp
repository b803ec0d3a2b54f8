/*
 * Converts between calendar dates, day numbers, clock values and second stamps, and supplies the
 * current time they are built from. Inside, a moment is a 64-bit count of hundredths since the
 * start of 1990, local time; LONG results are split off from it by floor division. The current
 * time is a raw reading, from the machine or an installed source, plus an offset. Setting the date
 * or clock changes only that offset, so time goes on running from the new value. Source and offset
 * are shared by the whole process under one mutex.
 */
#include "platform/time/time.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>

namespace yeb::time {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps it out of the month formula.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 =
    // 306. Adding -3 to the unsigned month wraps around to m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years always have 146097 days; 719468 is the distance from 1 March of year 0 to
    // 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kEpochShift = -days_from_civil(1800, 12, 28);  // 1970 -> day 0

// C++ division rounds toward zero, which would put moments before 1990 on the wrong day: -1 /
// 86400 is 0, while the floor is -1, and floor_mod then gives 86399.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

LONG clamp_long(std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

std::int64_t system_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto centis =
        duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    std::tm tm{};
    localtime_r(&secs, &tm);
    const std::int64_t day = day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // Built from local date and time of day, so it follows the zone's clock changes. A leap second
    // reported as 60 is counted as 59, which keeps the value within its day.
    return (day - kDay1990) * kCentisPerDay + tm.tm_hour * 360000LL + tm.tm_min * 6000LL +
           std::min(tm.tm_sec, 59) * 100LL + std::max<std::int64_t>(centis, 0);
}

// The mutex guards both fields. The source is held by shared_ptr so that a reader can keep it
// alive after letting go of the lock.
struct ClockState {
    std::mutex mu;
    std::shared_ptr<const NowSource> source;  // null: the system clock
    std::int64_t offset = 0;
};

ClockState& state() {
    static ClockState s;
    return s;
}

std::int64_t source_now(ClockState& s) {
    std::shared_ptr<const NowSource> src;
    {
        std::lock_guard lock(s.mu);
        src = s.source;
    }
    // Called outside the lock: a source that itself asks for the offset would otherwise block on
    // the non-recursive mutex.
    return src ? (*src)() : system_now();
}

}  // namespace

LONG day_number(int year, int month, int day) {
    return clamp_long(days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                      kEpochShift);
}

CivilDate civil_date(LONG day) {
    // Inverse of days_from_civil. Day 0 gives z = 657738, era 4 and day 73350 of it, hence year
    // 200 of the era, day 302 from March, month index 9: 28 December 1800.
    std::int64_t z = static_cast<std::int64_t>(day) - kEpochShift + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

bool valid_date(int year, int month, int day) {
    // The month has to be checked before it indexes kDays.
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Day 0 was a Sunday, so 0 is Sunday and 6 Saturday, also for negative days.
int weekday(LONG day) { return static_cast<int>(floor_mod(day, 7)); }

LONG clock_value(int hour, int minute, int second, int hundredths) {
    return hour * 360000 + minute * 6000 + second * 100 + hundredths + 1;
}

TimeOfDay time_of_day(LONG clock) {
    // Values below 1 read as midnight. For 2568901, c is 2568900, which splits into 7 hours, 8
    // minutes, 9 seconds and 0 hundredths.
    const LONG c = std::max<LONG>(clock, 1) - 1;
    return {c / 360000, c / 6000 % 60, c / 100 % 60, c % 100};
}

void set_now_source(NowSource source) {
    auto& s = state();
    auto p = source ? std::make_shared<const NowSource>(std::move(source)) : nullptr;
    std::lock_guard lock(s.mu);
    s.source = std::move(p);
}

void set_fixed_now(LONG date, LONG clock) {
    // Fixes the raw reading only; now_centis still adds the offset to it.
    const std::int64_t v = (static_cast<std::int64_t>(date) - kDay1990) * kCentisPerDay +
                           std::max<LONG>(clock, 1) - 1;
    set_now_source([v] { return v; });
}

void use_system_clock() { set_now_source(nullptr); }

std::int64_t time_offset() {
    auto& s = state();
    std::lock_guard lock(s.mu);
    return s.offset;
}

void set_time_offset(std::int64_t centis) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    s.offset = centis;
}

std::int64_t now_centis() {
    auto& s = state();
    // Read before locking, because source_now takes the same mutex.
    const std::int64_t raw = source_now(s);
    std::lock_guard lock(s.mu);
    return raw + s.offset;
}

LONG TODAY() { return clamp_long(floor_div(now_centis(), kCentisPerDay) + kDay1990); }

LONG CLOCK() { return static_cast<LONG>(floor_mod(now_centis(), kCentisPerDay)) + 1; }

namespace {
// Moves the offset so that now becomes `target` (hundredths since 1990).
void shift_to(std::int64_t target) {
    auto& s = state();
    const std::int64_t raw = source_now(s);
    std::lock_guard lock(s.mu);
    // Replaces the old offset instead of adding to it, since raw does not contain it.
    s.offset = target - raw;
}
}  // namespace

void SETTODAY(LONG date) {
    const std::int64_t now = now_centis();
    shift_to((static_cast<std::int64_t>(date) - kDay1990) * kCentisPerDay +
             floor_mod(now, kCentisPerDay));
}

void SETCLOCK(LONG clock) {
    const std::int64_t now = now_centis();
    // Clamped to one day, so an excessive clock value cannot move the date.
    const LONG c = std::clamp<LONG>(clock, 1, kClockDayEnd) - 1;
    shift_to(floor_div(now, kCentisPerDay) * kCentisPerDay + c);
}

void SETSYSTEMDATE(LONG date, std::optional<LONG> clock) {
    SETTODAY(date);
    // SETCLOCK reads the time again and so keeps the date just set.
    if (clock) SETCLOCK(*clock);
}

LONG TIMESTAMP(std::optional<LONG> date, std::optional<LONG> clock) {
    std::int64_t now = 0;
    // One reading serves both missing parts; two could fall on either side of midnight and pair
    // the old date with the new clock.
    if (!date || !clock) now = now_centis();
    const std::int64_t d = date ? *date : floor_div(now, kCentisPerDay) + kDay1990;
    const std::int64_t c = clock ? std::max<LONG>(*clock - 1, 0) : floor_mod(now, kCentisPerDay);
    return clamp_long((d - kDay1990) * 86400 + c / 100);
}

LONG TSDATE(LONG stamp) { return clamp_long(floor_div(stamp, 86400) + kDay1990); }

// The added 1 makes midnight clock value 1; the hundredths are lost in a stamp and come back as
// zero.
LONG TSCLOCK(LONG stamp) { return static_cast<LONG>(floor_mod(stamp, 86400)) * 100 + 1; }

std::string TSFORMAT(LONG stamp, std::string_view picture) {
    const CivilDate d = civil_date(TSDATE(stamp));
    const TimeOfDay t = time_of_day(TSCLOCK(stamp));
    std::string out;
    auto put = [&out](int v, int width) {
        std::string s = std::to_string(v < 0 ? -v : v);
        if (v < 0) out += '-';
        if (static_cast<int>(s.size()) < width) out.append(width - s.size(), '0');
        out += s;
    };
    for (std::size_t i = 0; i < picture.size(); ++i) {
        // A percent sign at the very end has no letter after it and is copied as it is.
        if (picture[i] != '%' || i + 1 == picture.size()) {
            out += picture[i];
            continue;
        }
        switch (picture[++i]) {
            case 'Y': put(d.year, 4); break;
            case 'm': put(d.month, 2); break;
            case 'd': put(d.day, 2); break;
            case 'H': put(t.hour, 2); break;
            case 'M': put(t.minute, 2); break;
            case 'S': put(t.second, 2); break;
            case '%': out += '%'; break;
            // An unknown letter is kept together with its percent sign, so "%x" comes out
            // unchanged.
            default: out += '%'; out += picture[i]; break;
        }
    }
    return out;
}

}  // namespace yeb::time

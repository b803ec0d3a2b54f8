// Dates and times as the runtime counts them, and the one clock every "now" goes through.
//   day number: day 0 is 1800-12-28 (1990-01-01 is 69035; day % 7 == 0 is a Sunday)
//   clock:      hundredths of a second since midnight plus one (1 = 00:00:00.00,
//               8640000 = the last hundredth of the day)
//   time stamp: LONG seconds since 1990-01-01 00:00:00 local time
// The machine's clock is never changed: setting the date or the clock moves an
// application offset. Tests install a fixed source.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exports/types.hpp"

namespace yeb::time {

inline constexpr LONG kDay1990 = 69035;          // 1990-01-01
inline constexpr LONG kClockDayEnd = 8640000;    // last clock value of a day
inline constexpr std::int64_t kCentisPerDay = 8640000;

struct CivilDate {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Day number of a proleptic Gregorian date (no range check; see valid_date).
LONG day_number(int year, int month, int day);
CivilDate civil_date(LONG day);
bool valid_date(int year, int month, int day);
// 0 Sunday .. 6 Saturday.
int weekday(LONG day);

// Clock value of a time of day; and back.
LONG clock_value(int hour, int minute, int second, int hundredths = 0);
struct TimeOfDay {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};
TimeOfDay time_of_day(LONG clock);

// --- the clock source ------------------------------------------------------------
// A source answers the machine's local wall time in hundredths of a second since
// 1990-01-01 00:00 local. The default reads the system clock and the local zone.
using NowSource = std::function<std::int64_t()>;
void set_now_source(NowSource source);
void set_fixed_now(LONG date, LONG clock);  // a source that always answers this moment
void use_system_clock();                    // back to the default source, offset kept

// Application offset (hundredths of a second) added to the source's answer.
std::int64_t time_offset();
void set_time_offset(std::int64_t centis);

// Hundredths of a second since 1990-01-01 local, offset applied.
std::int64_t now_centis();

// --- runtime entry points --------------------------------------------------------
LONG TODAY();
LONG CLOCK();
// Move the application's today / clock (the other part of the moment is kept).
void SETTODAY(LONG date);
void SETCLOCK(LONG clock);
// Sets the application's date (the machine's clock is left alone); the clock is kept
// unless one is given.
void SETSYSTEMDATE(LONG date, std::optional<LONG> clock = std::nullopt);

// Omitted parts are taken from now. Clock 0 counts as midnight. Out of LONG range
// results are clamped.
LONG TIMESTAMP(std::optional<LONG> date = std::nullopt, std::optional<LONG> clock = std::nullopt);
LONG TSDATE(LONG stamp);
LONG TSCLOCK(LONG stamp);
// The stamp as text; picture codes %Y %m %d %H %M %S %%, default "YYYY-MM-DD HH:MM:SS".
std::string TSFORMAT(LONG stamp, std::string_view picture = "%Y-%m-%d %H:%M:%S");

}  // namespace yeb::time

/*
 * Checks calendar arithmetic, stamp conversions and the adjustable clock against known values. The
 * conversion tests are pure, while those on the ClockReset fixture change the process-wide clock
 * source and offset. They install a fixed time first, so that what "now" returns can be compared
 * exactly; only the last one reads the machine's clock and therefore checks bounds.
 */
#include <gtest/gtest.h>

#include "platform/time/time.hpp"

namespace yt = yeb::time;

namespace {

struct ClockReset : ::testing::Test {
    // The source and offset outlive a test, so both are put back even when an assertion has
    // failed; otherwise a frozen time would leak into the next test.
    void TearDown() override {
        yt::use_system_clock();
        yt::set_time_offset(0);
    }
};

// The rows straddle the places where a day count slips: both sides of day 0, a leap day in 2000,
// and March of 1900 and 2100, which had or will have none.
TEST(TimeDays, KnownDatesBothWays) {
    struct Case {
        int y, m, d;
        yeb::LONG day;
    } cases[] = {
        {1800, 12, 28, 0},     {1800, 12, 31, 3},     {1801, 1, 1, 4},
        {1900, 3, 1, 36222},   {1990, 1, 1, 69035},   {2000, 2, 29, 72746},
        {2000, 3, 1, 72747},   {2024, 12, 31, 81818}, {1800, 12, 27, -1},
        {2100, 3, 1, 109271},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(yt::day_number(c.y, c.m, c.d), c.day);
        EXPECT_EQ(yt::civil_date(c.day), (yt::CivilDate{c.y, c.m, c.d}));
    }
    // Spreadsheet serial: 1899-12-30 is serial 0.
    EXPECT_EQ(yt::day_number(1899, 12, 30) - 36161, 0);
}

TEST(TimeDays, WeekdayRule) {
    EXPECT_EQ(yt::weekday(0), 0);                           // 1800-12-28 a Sunday
    EXPECT_EQ(yt::weekday(yt::day_number(1990, 1, 1)), 1);  // Monday
    EXPECT_EQ(yt::weekday(yt::day_number(2000, 2, 29)), 2); // Tuesday
    EXPECT_EQ(yt::weekday(yt::day_number(2024, 12, 31)), 2);
    // A plain % would give -1 for the day before day 0; the expected 6 is Saturday.
    EXPECT_EQ(yt::weekday(-1), 6);
}

TEST(TimeDays, ValidDate) {
    EXPECT_TRUE(yt::valid_date(2000, 2, 29));
    EXPECT_FALSE(yt::valid_date(1900, 2, 29));
    EXPECT_FALSE(yt::valid_date(2023, 4, 31));
    EXPECT_FALSE(yt::valid_date(2023, 13, 1));
}

// A clock value counts hundredths from 1, so 1 to 100 all lie in second 0 and 101 opens second 1.
// The last hundredth of the day before 1990 gives -86400 + 86399 = -1.
TEST(TimeStamps, ClockAndStampConversions) {
    EXPECT_EQ(yt::clock_value(0, 0, 0), 1);
    EXPECT_EQ(yt::clock_value(23, 59, 59, 99), yt::kClockDayEnd);
    const yeb::LONG d = yt::day_number(2024, 12, 31);
    struct Case {
        yeb::LONG date, clock, stamp;
    } cases[] = {
        {yt::kDay1990, 1, 0},
        {yt::kDay1990, 100, 0},  // the first second
        {yt::kDay1990, 101, 1},
        {yt::kDay1990, yt::kClockDayEnd, 86399},
        {yt::kDay1990 - 1, yt::kClockDayEnd, -1},
        {d, yt::clock_value(12, 30, 15), (d - yt::kDay1990) * 86400 + 45015},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(yt::TIMESTAMP(c.date, c.clock), c.stamp);
        EXPECT_EQ(yt::TSDATE(c.stamp), c.date);
    }
    // Round trip through TSCLOCK lands on the whole second.
    const yeb::LONG s = yt::TIMESTAMP(d, yt::clock_value(7, 8, 9, 55));
    EXPECT_EQ(yt::TSCLOCK(s), yt::clock_value(7, 8, 9));
    EXPECT_EQ(yt::TIMESTAMP(yt::TSDATE(s), yt::TSCLOCK(s)), s);
    EXPECT_EQ(yt::TSFORMAT(s), "2024-12-31 07:08:09");
    EXPECT_EQ(yt::TSFORMAT(s, "%d.%m.%Y %H:%M"), "31.12.2024 07:08");
    EXPECT_EQ(yt::TSFORMAT(-1), "1989-12-31 23:59:59");
    // Far dates do not wrap around.
    EXPECT_EQ(yt::TIMESTAMP(0, 1), std::numeric_limits<yeb::LONG>::min());
}

TEST_F(ClockReset, FixedClockDrivesEveryNow) {
    const yeb::LONG d = yt::day_number(2021, 6, 15);
    yt::set_fixed_now(d, yt::clock_value(10, 0, 0));
    EXPECT_EQ(yt::TODAY(), d);
    EXPECT_EQ(yt::CLOCK(), yt::clock_value(10, 0, 0));
    EXPECT_EQ(yt::TIMESTAMP(), yt::TIMESTAMP(d, yt::clock_value(10, 0, 0)));
    // Whichever argument is missing is filled from the current time: here the clock, in the next
    // line the date.
    EXPECT_EQ(yt::TIMESTAMP(d - 1), yt::TIMESTAMP(d - 1, yt::clock_value(10, 0, 0)));
    EXPECT_EQ(yt::TIMESTAMP(std::nullopt, 1), yt::TIMESTAMP(d, 1));
}

TEST_F(ClockReset, DateAndClockSettingsMoveTheOffsetOnly) {
    const yeb::LONG d = yt::day_number(2021, 6, 15);
    yt::set_fixed_now(d, yt::clock_value(23, 0, 0));
    yt::SETSYSTEMDATE(d + 3);
    EXPECT_EQ(yt::TODAY(), d + 3);
    EXPECT_EQ(yt::CLOCK(), yt::clock_value(23, 0, 0));
    EXPECT_EQ(yt::time_offset(), 3 * yt::kCentisPerDay);

    // The server-clock correction: today and clock from a server stamp.
    const yeb::LONG server = yt::TIMESTAMP(d - 1, yt::clock_value(1, 2, 3));
    yt::SETTODAY(yt::TSDATE(server));
    yt::SETCLOCK(yt::TSCLOCK(server));
    yt::SETSYSTEMDATE(yt::TSDATE(server));
    EXPECT_EQ(yt::TIMESTAMP(), server);

    // The machine moves on; the application keeps its offset.
    yt::set_fixed_now(d, yt::clock_value(23, 0, 10));
    EXPECT_EQ(yt::TIMESTAMP(), server + 10);

    yt::set_time_offset(0);
    // With a clock given, date and time of day are both replaced, including the ten seconds the
    // fixed time had gained.
    yt::SETSYSTEMDATE(d + 1, yt::clock_value(0, 0, 5));
    EXPECT_EQ(yt::TIMESTAMP(), yt::TIMESTAMP(d + 1, yt::clock_value(0, 0, 5)));
}

TEST_F(ClockReset, SystemClockIsPlausible) {
    yt::use_system_clock();
    EXPECT_GT(yt::TODAY(), yt::day_number(2020, 1, 1));
    EXPECT_GE(yt::CLOCK(), 1);
    EXPECT_LE(yt::CLOCK(), yt::kClockDayEnd);
}

}  // namespace

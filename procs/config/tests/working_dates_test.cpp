// The working date range by mode, the period context and the accounting switches.
#include <gtest/gtest.h>

#include "platform/time/time.hpp"
#include "procs/config/working_dates.hpp"
#include "shared/configuration_group.hpp"

namespace {

using namespace yeb;
using namespace yeb::config;
using shared::Grupa_konfiguracji;

// Tests write dates as calendar days, while the configuration group stores day numbers. This
// conversion lets them be compared directly, and it also allows day arithmetic such as `+ 85`.
LONG day(int y, int m, int d) { return time::day_number(y, m, d); }

// The range, the period and the switches live in the shared configuration group, so it is reset on
// both sides of a test. The clock is put back as well, because `range_on` replaces it.
class WorkingDates : public ::testing::Test {
protected:
    void SetUp() override { Grupa_konfiguracji::reset(); }
    void TearDown() override {
        time::use_system_clock();
        Grupa_konfiguracji::reset();
    }
    // USTAWDATY on `today` in `mode`; the functions' range it set.
    std::pair<LONG, LONG> range_on(LONG today, BYTE mode) {
        // The clock must be fixed before USTAWDATY runs, since the range follows the current day.
        // Both ends are then read under one `read`, so they come from the same state.
        time::set_fixed_now(today, time::clock_value(12, 0, 0));
        Grupa_konfiguracji::update([&](auto& g) { g.TrybZakresuDat = mode; });
        USTAWDATY();
        return Grupa_konfiguracji::read([](const auto& g) { return std::pair{g.DataOdFunkcji, g.DataDoFunkcji}; });
    }
};

TEST_F(WorkingDates, UstawDatyByMode) {
    struct Case {
        LONG today;
        BYTE mode;
        // The underscore in `do_` is needed because `do` is a C++ keyword.
        LONG od, do_;
        BYTE mode_after;
    };
    const Case cases[] = {
        {day(2023, 1, 31), 1, day(2023, 1, 1), day(2023, 1, 31), 1},   // current month on its last day
        {day(2024, 2, 29), 1, day(2024, 2, 1), day(2024, 2, 29), 1},   // leap February
        {day(2023, 2, 15), 1, day(2023, 2, 1), day(2023, 2, 28), 1},
        {day(2024, 1, 10), 2, day(2023, 12, 1), day(2023, 12, 31), 2}, // previous month in January
        {day(2024, 3, 31), 2, day(2024, 2, 1), day(2024, 2, 29), 2},
        {day(2023, 12, 5), 0, day(2023, 12, 1), day(2023, 12, 31), 1}, // unknown modes become 1
        {day(2023, 12, 5), 5, day(2023, 12, 1), day(2023, 12, 31), 1},
    };
    // The mode is checked after the call too. Starting from mode 0 or 5 on 5 December 2023, the
    // result is the whole of December and the stored mode reads 1.
    for (const auto& c : cases) {
        EXPECT_EQ(range_on(c.today, c.mode), std::pair(c.od, c.do_)) << c.today << " mode " << int(c.mode);
        Grupa_konfiguracji::read([&](const auto& g) {
            EXPECT_EQ(g.TrybZakresuDat, c.mode_after);
            EXPECT_EQ(g.DataOdZapamietana, c.od);  // the stored range follows every mode
            EXPECT_EQ(g.DataDoZapamietana, c.do_);
        });
    }
}

TEST_F(WorkingDates, PeriodAndStoredModes) {
    // The name is 45 letters long on purpose: USTAWOO keeps 40 of them in OkresNazwa, as the check
    // below shows.
    Okresy_Queue() = Okresy_QueueRec{day(2023, 4, 1), day(2023, 6, 30), 3, std::string(45, 'Q'), 9};
    USTAWOO();
    Grupa_konfiguracji::read([&](const auto& g) {
        EXPECT_EQ(g.OkresOdData, day(2023, 4, 1));
        EXPECT_EQ(g.OkresDoData, day(2023, 6, 30));
        EXPECT_EQ(g.OkresZamkniety, 3);
        EXPECT_EQ(g.OkresNazwa.str(), std::string(40, 'Q'));
        EXPECT_EQ(g.OkresOdPlus85, day(2023, 4, 1) + 85);
    });
    // Mode 3 takes the period copied by USTAWOO, so a day in January 2024 still gives April to
    // June 2023.
    EXPECT_EQ(range_on(day(2024, 1, 10), 3), std::pair(day(2023, 4, 1), day(2023, 6, 30)));

    // A month set by mode 2 is what mode 4 keeps, unchanged.
    range_on(day(2024, 1, 10), 2);
    EXPECT_EQ(range_on(day(2024, 5, 20), 4), std::pair(day(2023, 12, 1), day(2023, 12, 31)));
    Grupa_konfiguracji::read([&](const auto& g) {
        EXPECT_EQ(g.DataOdZapamietana, day(2023, 12, 1));
        EXPECT_EQ(g.DataDoZapamietana, day(2023, 12, 31));
    });
    // The fixture resets the configuration group but not this queue, so the record is emptied here
    // to keep it from reaching later tests.
    Okresy_Queue() = {};
}

TEST_F(WorkingDates, PlainStores) {
    USTAWDATYFUNKCJI(200, 100);  // taken as given, order untested
    USTAWFILTRDEKRETYKKSFUNKCJI(-17);
    // A nonzero argument is stored as 1, not as given: 7 goes in and 1 is read back. The filter
    // above keeps its value, sign included.
    USTAWARCHIWALNOSCKKSFUNKCJI(7);
    Grupa_konfiguracji::read([](const auto& g) {
        EXPECT_EQ(g.DataOdFunkcji, 200);
        EXPECT_EQ(g.DataDoFunkcji, 100);
        EXPECT_EQ(g.FiltrDekretyKKSFunkcji, -17);
        EXPECT_EQ(g.ArchiwalnoscKKSFunkcji, 1);
    });
    USTAWARCHIWALNOSCKKSFUNKCJI(0);
    EXPECT_EQ(Grupa_konfiguracji::read([](const auto& g) { return g.ArchiwalnoscKKSFunkcji; }), 0);
}

}  // namespace

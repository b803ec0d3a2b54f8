/*
 * Drives the exchange rate list through a headless user interface. A test queues a script of user
 * actions, runs WAELISTA to its end, then reads the window's snapshot, the global response and the
 * thread's record buffer. Request 0 browses and request 4 chooses a rate; response 1 means a row
 * was chosen and 2 that none was. The four EUR rates come from the fixture, so USD is the empty
 * case.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/dictionary/currencies_tables.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/headless.hpp"
#include "procs/dictionaries/exchange_rates.hpp"
#include "procs/dictionaries/rate_list_window.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"

namespace yeb::dictionaries {
namespace {

namespace T = yeb::time;
const LONG kDay = T::day_number(2024, 5, 10);

class RateListWindow : public testing::CompanyDb {
protected:
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or fatal failure in the base SetUp does not leave this function, so without the
        // check the rows would be added with no database ready.
        if (IsSkipped() || HasFatalFailure()) return;
        rt::QZAPIACTIVE = 0;
        shared::Grupa_konfiguracji::update([](auto& g) {
            g.WalutaSystemowa = "PLN";
            g.TypKursu = 2;
        });
        // Only type 1 gets a name, which leaves type 2 to show the fallback text.
        set_QueueKursy({{1, "Średni NBP"}});
        hl = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(hl);
        auto& t = db::thread_table<dict::WalElemRec>();
        ASSERT_NE(db::open_table<dict::WalElemRec>(), nullptr);
        struct Row {
            SHORT lp;
            LONG day;
            std::int32_t m;
            // The rate 4.30 occurs under both types to test ties in sorting. The 425.0 is quoted
            // for 100 units and sorts by that raw figure, after 4.30, not as 4.25.
            double l;
        } rows[] = {{1, kDay - 2, 1, 4.30}, {1, kDay, 1, 4.25}, {2, kDay - 1, 1, 4.30}, {2, kDay, 100, 425.0}};
        for (const auto& r : rows) {
            t.clear();
            t.rec.WaE_Symbol = "EUR";
            t.rec.WaE_Lp = r.lp;
            t.rec.WaE_KursTS = T::TIMESTAMP(r.day, T::clock_value(9, 0, 0));
            t.rec.WaE_KursM = r.m;
            t.rec.WaE_KursL = *num::Decimal::from_double(r.l);
            ASSERT_TRUE(t.add()) << db::FILEERROR();
        }
    }
    void TearDown() override {
        ui::set_backend(nullptr);
        set_QueueKursy({});
        CompanyDb::TearDown();
    }
    // The currency travels in the WalNag record buffer and the mode in GLOBALREQUEST, so both, and
    // the script, must be in place before WAELISTA runs.
    void open(const std::string& symbol, LONG request, const std::string& script) {
        db::thread_table<dict::WalNagRec>().rec.WaN_Symbol = symbol;
        rt::GLOBALREQUEST() = request;
        hl->script(script);
        WAELISTA();
    }
    std::shared_ptr<ui::HeadlessBackend> hl;
};

TEST_P(RateListWindow, BrowsingShowsTheRowsWithoutAChoice) {
    open("EUR", 0, "press ?List\n");
    const auto s = hl->snapshot("Kurs - EUR");
    EXPECT_TRUE(s["?Wybierz"].hidden);
    const auto& l = s["?List"];
    ASSERT_EQ(l.row_count(), 4);
    EXPECT_EQ(l.rows[0].fields, (std::vector<std::string>{"2024-05-08", "Średni NBP", "     1", "EUR", "     4,30", "PLN"}));
    // field() counts from 1 while the fields vector counts from 0: field(2) is fields[1].
    EXPECT_EQ(l.rows[2].field(2), "Kurs");  // a type outside the queue
    EXPECT_EQ(l.rows[3].field(3), "   100");
    EXPECT_EQ(l.rows[2].colours.text, 255);  // the marked rate type
    EXPECT_EQ(l.rows[0].colours.text, -1);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
}

TEST_P(RateListWindow, EmptyCurrencyHasNothingToChoose) {
    open("USD", 4, "press ?Wybierz\nclose\n");
    const auto s = hl->snapshot("Wybierz kurs - USD");
    EXPECT_FALSE(s["?Wybierz"].hidden);
    EXPECT_EQ(s["?List"].row_count(), 0);
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    EXPECT_EQ(rt::GLOBALREQUEST(), 0);
}

TEST_P(RateListWindow, SortByRateKeepsKeyOrderAmongEqualRates) {
    // rate column: 4.25, 4.30 (type 1, earlier), 4.30 (type 2), 425.00; the second 4.30 chosen
    open("EUR", 4, "header ?List 5\nselect ?List 3\npress ?Wybierz\n");
    const auto s = hl->snapshot("Wybierz kurs - EUR");
    const auto& l = s["?List"];
    ASSERT_EQ(l.row_count(), 4);
    EXPECT_EQ(l.rows[1].field(1), "2024-05-08");
    EXPECT_EQ(l.rows[2].field(1), "2024-05-09");
    EXPECT_EQ(rt::GLOBALRESPONSE(), 1);
    // The chosen rate is handed back in the thread's WalElem buffer.
    const auto& r = db::thread_table<dict::WalElemRec>().rec;
    EXPECT_EQ(r.WaE_Lp, 2);
    EXPECT_EQ(r.WaE_KursTS, T::TIMESTAMP(kDay - 1, T::clock_value(9, 0, 0)));
}

TEST_P(RateListWindow, RefusedFrameLeavesResponse2) {
    frame::refuse("WaELista", true);
    open("EUR", 4, "");
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);
    // rfind with position 0 tests for a prefix, so this proves that no window was opened.
    for (const auto& line : hl->log()) EXPECT_EQ(line.rfind("open", 0), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Engines, RateListWindow, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries

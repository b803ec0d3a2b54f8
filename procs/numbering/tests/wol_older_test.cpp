// The older free-number family over the pools of the newer one: proposing, taking and giving
// back a number, and moving a trade header to another number, date or series.
#include "procs/numbering/tests/wol_fixture.hpp"

namespace yeb::numbering::testing {
namespace {

namespace W1 = WOL1;
using V = std::vector<std::string>;

class WolOlder : public WolDb {
  protected:
    static LONG march(int d) { return day(2024, 3, d); }
    // Headers of type 1, "FA", March 2024: number@day.
    static void headers(std::initializer_list<std::pair<LONG, int>> hs) {
        for (auto [n, d] : hs) add_tranag(n, d);
    }
    // The trade buffer on the header holding `numer` of "FA".
    static bool on_header(LONG numer, const char* seria = "FA") {
        auto& t = db::thread_table<TraNagRec>();
        trade_header(1, numer, seria);
        return t.get(1);
    }
    static std::vector<LONG> header_numbers(const char* seria = "FA") {
        std::vector<LONG> out;
        auto& t = db::thread_table<TraNagRec>();
        db::View<TraNagRec> v(t, 1);
        EXPECT_TRUE(v.set_filter("TrN_TrNSeria=?", {db::Value(std::string(seria))}) && v.open());
        while (v.next()) out.push_back(t.rec.TrN_TrNNumer);
        return out;
    }
};

TEST_P(WolOlder, ProposalIsTheLowestNumberOfTheFirstWindowHoldingTheDate) {
    add_wolne(5, 7, march(1), march(10));
    add_wolne(20, 30, march(11), march(31));
    struct Case {
        int dzien;
        const char* seria;
        LONG expected;
    };
    for (const Case c : {Case{15, "FA", 20}, Case{5, "FA", 5}, Case{10, "fa ", 5},
                         Case{11, "FA", 20}, Case{5, "FB", 0}})
        EXPECT_EQ(W1::ProponujNumer(1, c.seria, march(c.dzien), std::nullopt), c.expected)
            << c.dzien << c.seria;
    // Another month is another pool under a monthly scheme.
    EXPECT_EQ(W1::ProponujNumer(1, "FA", day(2024, 4, 1), std::nullopt), 0);
    EXPECT_EQ(wolne(), (V{"5..7 1..10", "20..30 11..31"}));
}

// Row 5..7 (1-10 March); the number taken on a day; the result and the rows left.
TEST_P(WolOlder, TakingShortensSplitsOrDeletesTheRow) {
    struct Case {
        LONG numer;
        int dzien;
        SHORT result;
        V rows;
    };
    const Case cases[] = {
        {5, 5, 0, {"6..7 1..10"}},
        {7, 5, 0, {"5..6 1..10"}},
        {6, 5, 0, {"5..5 1..10", "7..7 1..10"}},
        {6, 20, 0, {"5..5 1..10", "7..7 1..10"}},  // only the start of the window counts
        {9, 5, 1, {"5..7 1..10"}},                 // no row holds it
    };
    for (const auto& c : cases) {
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Wolne"), 0);
        add_wolne(5, 7, march(1), march(10));
        EXPECT_EQ(W1::PobierzNumer(1, "fa ", march(c.dzien), c.numer, 1, std::nullopt), c.result)
            << c.numer;
        EXPECT_EQ(wolne(), c.rows) << c.numer;
    }
    // The last number of a row deletes it; a window that starts after the date is not used.
    ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Wolne"), 0);
    add_wolne(5, 5, march(1), march(10));
    add_wolne(8, 8, march(12), march(20));
    EXPECT_EQ(W1::PobierzNumer(1, "FA", march(5), 5, 1, std::nullopt), 0);
    EXPECT_EQ(W1::PobierzNumer(1, "FA", march(5), 8, 1, std::nullopt), 1);
    EXPECT_EQ(wolne(), (V{"8..8 12..20"}));
}

TEST_P(WolOlder, GivingBackRecordsTheGapBetweenTheNeighbours) {
    headers({{4, 4}, {7, 7}, {13, 13}, {20, 20}});
    add_wolne(5, 6, march(4), march(7));
    add_wolne(9, 12, march(7), march(13));  // 8 was lost before
    W1::WycofajNumer(1, "FA", march(9), 8, std::nullopt);
    EXPECT_EQ(wolne(), (V{"5..6 4..7", "8..12 7..13"}));
    // Header 13 goes: the gap runs from 7 to 20.
    delete_tranag(13);
    W1::WycofajNumer(1, "fa", march(13), 13, std::nullopt);
    EXPECT_EQ(wolne(), (V{"5..6 4..7", "8..19 7..20"}));
    // A number already free, one another header holds, one at or above the highest header.
    W1::WycofajNumer(1, "FA", march(9), 10, std::nullopt);
    W1::WycofajNumer(1, "FA", march(9), 7, std::nullopt);
    W1::WycofajNumer(1, "FA", march(9), 0, std::nullopt);
    W1::WycofajNumer(1, "FA", march(25), 25, std::nullopt);
    EXPECT_EQ(wolne(), (V{"5..6 4..7", "8..19 7..20"}));
    // The header in the buffer may give back the number it still holds (its module writes it next).
    ASSERT_TRUE(on_header(7));
    W1::WycofajNumer(1, "FA", march(7), 7, std::nullopt);
    EXPECT_EQ(wolne(), (V{"5..19 4..20"}));
}

TEST_P(WolOlder, KindsNumberedElsewhereGetTheNumberAlone) {
    W1::WycofajNumer(432, "FA", march(6), 9, std::nullopt);
    W1::WycofajNumer(432, "FA", march(6), 10, std::nullopt);  // beside it: one row
    W1::WycofajNumer(432, "FA", march(8), 3, std::nullopt);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Wolne WHERE WOL_Typ=432 AND WOL_NumerOd=9 AND "
                      "WOL_NumerDo=10"),
              1);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Wolne WHERE WOL_Typ=432 AND WOL_NumerOd=3 AND "
                      "WOL_NumerDo=3 AND "
                      "WOL_DataOd=? AND WOL_DataDo=?",
                      {march(8), march(8)}),
              1);
    EXPECT_EQ(W1::ProponujNumer(432, "FA", march(8), std::nullopt), 3);
}

TEST_P(WolOlder, WarehouseDocumentsNameTheirWarehouseInTheMonth) {
    auto& m = db::thread_table<MagNagRec>();
    ASSERT_TRUE(m.open());
    for (LONG n : {2, 6}) {
        m.rec = {};
        m.rec.MaN_TrMNumer = 3;
        m.rec.MaN_TrNTyp = 8;
        m.rec.MaN_TrNRok = 2024;
        m.rec.MaN_TrNMiesiac = 3;
        m.rec.MaN_TrNSeria = "MM";
        m.rec.MaN_TrNNumer = n;
        m.rec.MaN_Data = march(static_cast<int>(n));
        ASSERT_TRUE(m.add_identity()) << db::FILEERROR();
    }
    W1::WycofajNumer(8, "MM", march(4), 4, SHORT(3));
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Wolne WHERE WOL_Typ=8 AND WOL_MagNumer=3 AND "
                      "WOL_NumerOd=3 AND "
                      "WOL_NumerDo=5"),
              1);
    EXPECT_EQ(W1::ProponujNumer(8, "MM", march(4), SHORT(3)), 3);
    EXPECT_EQ(W1::ProponujNumer(8, "MM", march(4), SHORT(4)), 0);  // another warehouse's pool
}

TEST_P(WolOlder, RenumberingTakesOnlyAFreeNumberOfItsOwnScope) {
    headers({{4, 4}, {5, 5}, {10, 10}});
    add_wolne(6, 9, march(5), march(10));
    add_wolne(8, 8, march(5), march(10), 2);  // another kind's pool holds 8 too
    struct Case {
        LONG nowy;
        SHORT result;
        std::vector<LONG> numbers;
        V rows;
    };
    const Case cases[] = {
        {0, 1, {4, 5, 10}, {"6..9 5..10"}},  // never number 0
        {4, 1, {4, 5, 10}, {"6..9 5..10"}},  // nor one another header holds
        {8, 0, {4, 8, 10}, {"5..7 4..5", "9..9 5..10"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(on_header(5));
        EXPECT_EQ(W1::ZmienNumer(1, "FA", march(5), 5, c.nowy, 0, std::nullopt), c.result)
            << c.nowy;
        // The buffer keeps the document as the caller had it, with the number now written.
        EXPECT_EQ(db::thread_table<TraNagRec>().rec.TrN_TrNNumer, c.result == 0 ? c.nowy : 5) << c.nowy;
        EXPECT_EQ(header_numbers(), c.numbers) << c.nowy;
        V rows = wolne();
        rows.pop_back();  // the other kind's row, last in key order
        EXPECT_EQ(rows, c.rows) << c.nowy;
    }
    EXPECT_EQ(
        sql_int(
            "SELECT COUNT(*) FROM YEB.Wolne WHERE WOL_Typ=2 AND WOL_NumerOd=8 AND WOL_NumerDo=8"),
        1);
}

TEST_P(WolOlder, RenumberingLeavesItsTransactionToTheCaller) {
    headers({{4, 4}, {5, 5}, {10, 10}});
    add_wolne(6, 9, march(5), march(10));
    ASSERT_TRUE(on_header(5));
    auto& tm = db::transactions();
    ASSERT_EQ(W1::ZmienNumer(1, "FA", march(5), 5, 7, 1, std::nullopt), 0);
    ASSERT_TRUE(tm.active());
    tm.rollback();  // the caller changes its mind: header and pool as they were
    EXPECT_EQ(header_numbers(), (std::vector<LONG>{4, 5, 10}));
    EXPECT_EQ(wolne(), (V{"6..9 5..10"}));
}

TEST_P(WolOlder, DateChangeTakesTheNewDatesNumberAndGivesTheOldOneBack) {
    headers({{4, 4}, {5, 5}, {10, 10}});
    // An empty pool for the new date: nothing changes.
    ASSERT_TRUE(on_header(5));
    EXPECT_EQ(W1::ZmienDate(1, "FA", march(5), march(6), 5, std::nullopt), 0);
    EXPECT_FALSE(db::transactions().active());
    EXPECT_EQ(header_numbers(), (std::vector<LONG>{4, 5, 10}));
    EXPECT_TRUE(wolne().empty());
    // With free numbers 6..9 the header moves to 6 and 5 joins the gap.
    add_wolne(6, 9, march(5), march(10));
    ASSERT_TRUE(on_header(5));
    db::thread_table<TraNagRec>().rec.TrN_Data = march(7);
    EXPECT_EQ(W1::ZmienDate(1, "FA", march(5), march(7), 5, std::nullopt), 6);
    ASSERT_TRUE(db::transactions().active());
    EXPECT_TRUE(db::transactions().commit());
    EXPECT_EQ(header_numbers(), (std::vector<LONG>{4, 6, 10}));
    // The row above the header now starts at its new date, so numbers keep the order of dates.
    EXPECT_EQ(wolne(), (V{"5..5 4..7", "7..9 7..10"}));
}

TEST_P(WolOlder, SeriesChangeGivesTheNumberBackEvenWithoutANewOne) {
    headers({{4, 4}, {5, 5}, {10, 10}});
    add_wolne(6, 9, march(5), march(10));
    ASSERT_TRUE(on_header(5));
    // No free number in FB: 5 still goes back to FA and the result is 0.
    EXPECT_EQ(W1::ZmienSerie(1, "FA", "fb", march(5), 5, std::nullopt), 0);
    EXPECT_EQ(wolne(), (V{"5..9 4..10"}));
    // A second series change, to a series with free numbers, takes the lowest of them.
    add_wolne(3, 4, march(1), march(31));
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.Wolne SET WOL_Seria='FB' WHERE WOL_NumerOd=3"), 0);
    EXPECT_EQ(W1::ZmienSerie(1, "FA", "FB", march(5), 5, std::nullopt), 3);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Wolne WHERE WOL_Seria='FB' AND WOL_NumerOd=4 AND "
                      "WOL_NumerDo=4"),
              1);
    // A warehouse change of a trade document works in its one pool.
    EXPECT_EQ(W1::ZmienMagazyn(1, "FA", march(5), 5, 1, 2), 5);
}

INSTANTIATE_TEST_SUITE_P(Engines, WolOlder,
                         ::testing::Values(db::Engine::sqlite, db::Engine::postgres), engine_name);

}  // namespace
}  // namespace yeb::numbering::testing

/*
 * Checks how temporary groups and goods attributes are numbered, how groups are deleted by day,
 * and what happens when an insert fails. A failed insert raises message 25, and the answer given
 * by the test's presenter decides between another try and giving up. Triggers created in the
 * database make inserts fail on demand. One test adds groups from two connections at once, since
 * the next number must stay unique under competition.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/goods_tables.hpp"
#include "platform/dictionary/groups_tables.hpp"
#include "platform/msg/message.hpp"
#include "platform/time/time.hpp"
#include "procs/dictionaries/temp_groups.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"
#include "shared/tgid.hpp"

namespace yeb::dictionaries {
namespace {

// Answers warning 25 by a rule of the test; records every message shown.
class RulePresenter : public msg::Presenter {
public:
    // Left empty, it lets the message's default button answer.
    std::function<LONG(const msg::Message&)> rule;
    LONG present(const msg::Message& m) override {
        // Two worker threads can show messages at the same time. The rule also runs under this
        // lock, so it must not call shown(), which takes the same mutex.
        std::lock_guard l(mu_);
        shown_.push_back(m.number);
        return rule ? rule(m) : m.default_button;
    }
    std::vector<ULONG> shown() const {
        std::lock_guard l(mu_);
        return shown_;
    }

private:
    mutable std::mutex mu_;
    std::vector<ULONG> shown_;
};

class TempGroups : public testing::CompanyDb {
protected:
    std::shared_ptr<RulePresenter> presenter = std::make_shared<RulePresenter>();
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 3; });
        msg::set_presenter(presenter);
        // Sends messages to the presenter. The deletion test sets it to 1 to read them from
        // api_messages() instead.
        rt::QZAPIACTIVE = 0;
    }
    void TearDown() override {
        // The presenter and the attribute queue are shared beyond this fixture and would otherwise
        // carry over into the next test.
        msg::set_presenter(nullptr);
        clear_goods_attributes();
        CompanyDb::TearDown();
    }
    // Makes every insert into the table fail. PostgreSQL needs a trigger function besides the
    // trigger, and that function outlives allow_inserts, which is why it is created with OR
    // REPLACE. SQLite raises the error within the trigger body.
    void refuse_inserts(const char* table) {
        std::string sql;
        if (pg())
            sql = std::string("CREATE OR REPLACE FUNCTION yeb.odmowa() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "RAISE EXCEPTION 'odmowa'; END $$; CREATE TRIGGER odmowa BEFORE INSERT ON yeb.") +
                  table + " FOR EACH ROW EXECUTE FUNCTION yeb.odmowa();";
        else
            sql = std::string("CREATE TRIGGER YEB.odmowa BEFORE INSERT ON ") + table +
                  " BEGIN SELECT RAISE(ABORT, 'odmowa'); END;";
        ASSERT_TRUE(db::thread_connection()->exec_script(sql)) << db::thread_connection()->last_error().message;
    }
    void allow_inserts(const char* table) {
        // PostgreSQL names a trigger together with its table, so the argument must be the table
        // that was refused; SQLite needs only the trigger's name.
        const std::string sql = pg() ? std::string("DROP TRIGGER odmowa ON yeb.") + table : "DROP TRIGGER YEB.odmowa";
        EXPECT_TRUE(db::thread_connection()->exec_script(sql)) << db::thread_connection()->last_error().message;
    }
    static std::int32_t count(const std::string& where) {
        std::int32_t n = -1;
        EXPECT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.GrupyTemp WHERE " + where, n), 0) << db::FILEERROR();
        return n;
    }
    // A group's own row has type 240 and position 0, and its group columns point back to itself.
    static void put_group(LONG number, LONG day, SHORT layer, LONG firma = 3) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.GrupyTemp (RPG_GIDTyp, RPG_GIDFirma, RPG_GIDNumer, RPG_GIDLp, "
                              "RPG_Nazwa, RPG_GrupaTyp, RPG_GrupaFirma, RPG_GrupaNumer, RPG_GrupaLp) "
                              "VALUES (240, ?, ?, 0, ?, 240, ?, ?, 0)",
                              {firma, number, temp_group_name(day, layer), firma, number}),
                  0)
            << db::FILEERROR();
    }
    // A member row carries the layer as its type and points to its group by number. It is written
    // for company 3 in all cases.
    static void put_member(SHORT layer, LONG number, SHORT lp) {
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.GrupyTemp (RPG_GIDTyp, RPG_GIDFirma, RPG_GIDNumer, RPG_GIDLp, "
                              "RPG_Nazwa, RPG_GrupaTyp, RPG_GrupaFirma, RPG_GrupaNumer, RPG_GrupaLp) "
                              "VALUES (?, 3, ?, ?, 'wiersz', 240, 3, ?, 0)",
                              {static_cast<std::int32_t>(layer), number, static_cast<std::int32_t>(lp), number}),
                  0)
            << db::FILEERROR();
    }
    // Attribute 0 asks for a new attribute; another number adds a value to that attribute. The -1
    // shows up if QTADODAJ leaves the response alone.
    static LONG add_attribute(const std::string& name, LONG attribute, BYTE flag = 0) {
        auto& t = db::thread_table<dict::TwrAtrybutyRec>();
        t.clear();
        t.rec.TwX_Nazwa = name;
        t.rec.TwX_GIDNumer = attribute;
        t.rec.TwX_Flaga = flag;
        rt::GLOBALRESPONSE() = -1;
        QTADODAJ();
        return rt::GLOBALRESPONSE();
    }
};

TEST_P(TempGroups, NewGroupsAreNumberedPerCompanyAndNamedByDayAndLayer) {
    EXPECT_EQ(ADDGRUPYTEMP(3), 1);
    const auto& r = db::thread_table<dict::GrupyTempRec>().rec;
    EXPECT_EQ(r.RPG_Nazwa, temp_group_name(time::TODAY(), 3));
    // The day takes the first five characters of the name, followed by a bar and the layer padded
    // to five digits.
    EXPECT_EQ(r.RPG_Nazwa.substr(5), "|00003");
    EXPECT_EQ(ADDGRUPYTEMP(12), 2);
    shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 4; });
    // Company 4 has no groups yet, so its count starts again at 1 although company 3 already
    // reached 2.
    EXPECT_EQ(ADDGRUPYTEMP(3), 1);
    EXPECT_EQ(count("RPG_GIDTyp = 240 AND RPG_GIDLp = 0 AND RPG_GrupaTyp = 240 AND RPG_GrupaFirma = RPG_GIDFirma "
                    "AND RPG_GrupaNumer = RPG_GIDNumer AND RPG_GrupaLp = 0"),
              3);
    EXPECT_EQ(count("RPG_GIDFirma = 3 AND RPG_GIDNumer = 2 AND RPG_Nazwa = '" + temp_group_name(time::TODAY(), 12) + "'"),
              1);
    EXPECT_TRUE(presenter->shown().empty());
}

TEST_P(TempGroups, FailedAdditionsAskAndADeclinedRetryIsNoNumber) {
    refuse_inserts("GrupyTemp");
    int asked = 0;
    presenter->rule = [&](const msg::Message& m) -> LONG {
        // Only the first question is answered with a retry, after the trigger is gone; the second
        // failure below meets a cancel.
        if (m.number == 25 && ++asked == 1) {
            allow_inserts("GrupyTemp");  // the user mends the cause and retries
            return msg::RETRY;
        }
        return msg::CANCEL;
    };
    EXPECT_EQ(ADDGRUPYTEMP(1), 1);
    EXPECT_EQ(presenter->shown(), std::vector<ULONG>{25});

    refuse_inserts("GrupyTemp");
    EXPECT_EQ(ADDGRUPYTEMP(1), kGrupaTempOdrzucona);
    EXPECT_EQ(presenter->shown(), (std::vector<ULONG>{25, 25}));
    // The declined addition left no row behind, so the single group is the one from the retry.
    EXPECT_EQ(count("RPG_GIDTyp = 240"), 1);
}

TEST_P(TempGroups, DeletingRemovesGroupsUpToTheDayWithTheirRows) {
    put_group(1, 100, 7);
    put_group(2, 200, 7);
    // This group belongs to company 5 while its member row is written for company 3; both are
    // still gone after day 300.
    put_group(3, 300, 8, 5);
    put_member(7, 1, 1);
    put_member(7, 1, 2);
    put_member(7, 2, 1);
    put_member(8, 3, 1);
    rt::QZAPIACTIVE = 1;
    msg::clear_api_messages();
    // The cases build on one another, so their order matters. The day itself is included: 99
    // removes nothing, 100 removes group 1 with its two rows. The second 250 finds nothing left to
    // delete and must change nothing.
    struct Case {
        LONG day;
        std::int32_t groups, rows;  // left afterwards
    } cases[] = {{99, 3, 4}, {100, 2, 2}, {250, 1, 1}, {250, 1, 1}, {300, 0, 0}};
    for (const auto& c : cases) {
        DELETEGRUPYTEMP(c.day);
        EXPECT_EQ(count("RPG_GIDTyp = 240"), c.groups) << c.day;
        EXPECT_EQ(count("RPG_GIDTyp <> 240"), c.rows) << c.day;
        const auto m = msg::api_messages();
        ASSERT_FALSE(m.empty());
        // A closing message comes even when no group was deleted.
        EXPECT_EQ(m.back().number, 100u);
        EXPECT_EQ(m.back().args[0], "DeleteGrupyTemp");
        msg::clear_api_messages();
    }
    // A transaction left open would hold its locks into whatever runs next on this thread.
    EXPECT_FALSE(db::transactions().active());
}

TEST_P(TempGroups, TwoConnectionsAddingAtOnceGetDistinctNumbers) {
    // If the two connections collide and an insert fails, the answer is to try again, so that all
    // additions finish in the end.
    presenter->rule = [](const msg::Message& m) { return m.number == 25 ? msg::RETRY : m.default_button; };
    constexpr int kEach = 12;
    const std::string source = source_;
    std::mutex mu;
    std::vector<LONG> numbers;
    std::atomic<int> ready{0};
    auto worker = [&] {
        rt::thread_number();
        ASSERT_TRUE(db::open_thread(source)) << db::FILEERROR();
        shared::Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 3; });
        // Both workers wait until the other has connected, so their loops overlap instead of
        // running one after the other.
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (int i = 0; i < kEach; ++i) {
            // Called before the lock is taken: the mutex guards the vector alone, and holding it
            // here would put the additions in turn and hide a collision.
            const LONG n = ADDGRUPYTEMP(1);
            std::lock_guard l(mu);
            numbers.push_back(n);
        }
        // The connection belongs to this thread and has to be closed by it before it ends.
        db::disconnect_thread();
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    ASSERT_EQ(numbers.size(), 2u * kEach);
    std::sort(numbers.begin(), numbers.end());
    // After sorting, the numbers must be exactly 1 to 24, which rules out both duplicates and
    // gaps.
    for (int i = 0; i < 2 * kEach; ++i) EXPECT_EQ(numbers[i], i + 1);
    EXPECT_EQ(count("RPG_GIDTyp = 240"), 2 * kEach);
}

TEST_P(TempGroups, AttributesAndValuesTakeTheNextNumberAndFillTheQueue) {
    EXPECT_EQ(add_attribute("Kolor", 0, 1), 1);
    EXPECT_EQ(add_attribute("Rozmiar", 0), 1);
    // Refers to the thread's buffer, so r shows the row of the latest call; rozmiar is copied out
    // because of that.
    const auto& r = db::thread_table<dict::TwrAtrybutyRec>().rec;
    const LONG rozmiar = r.TwX_GIDNumer;
    EXPECT_EQ(rozmiar, 2);
    EXPECT_EQ(add_attribute("Duży", rozmiar), 1);
    EXPECT_EQ(r.TwX_GIDLp, 1);
    EXPECT_EQ(add_attribute("Mały", rozmiar), 1);
    EXPECT_EQ(r.TwX_GIDLp, 2);
    EXPECT_EQ(r.TwX_Atrybut, rozmiar);
    EXPECT_EQ(add_attribute("Czerwony", 1), 1);
    EXPECT_EQ(r.TwX_GIDLp, 1);  // numbered within its own attribute
    // The flag passed here is 0, yet the buffer ends with the stored row and its flag 1. Response
    // 2 means that nothing was added.
    EXPECT_EQ(add_attribute("Kolor", 0), 2);  // already there: its row, mirrored again
    EXPECT_EQ(r.TwX_GIDNumer, 1);
    EXPECT_EQ(r.TwX_Flaga, 1);

    const shared::TGID kolor{16, 3, 1, 0}, rozm{16, 3, 2, 0};
    // Attributes enter the queue but their values do not. Kolor stands there twice because the
    // repeated add mirrored it again without looking for the earlier entry.
    EXPECT_EQ(copy_goods_attributes(),
              (std::vector<TwrAtrybutEntry>{{"Kolor", 1, kolor.to_string()},
                                            {"Rozmiar", 0, rozm.to_string()},
                                            {"Kolor", 1, kolor.to_string()}}));
    std::int32_t n = -1;
    ASSERT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TwrAtrybuty WHERE TwX_GIDTyp = 16 AND TwX_GIDFirma = 3", n), 0);
    // Two attributes and three values.
    EXPECT_EQ(n, 5);

    refuse_inserts("TwrAtrybuty");
    presenter->rule = [](const msg::Message&) { return msg::CANCEL; };
    // A declined insert also answers 2, like an existing name. The buffer keeps the name that was
    // asked for, and the queue stays at three entries.
    EXPECT_EQ(add_attribute("Wzór", 0), 2);
    EXPECT_EQ(r.TwX_Nazwa, "Wzór");
    EXPECT_EQ(presenter->shown(), std::vector<ULONG>{25});
    EXPECT_EQ(copy_goods_attributes().size(), 3u);
}

// The TEST_P bodies above run only through this line, once for each engine.
INSTANTIATE_TEST_SUITE_P(Engines, TempGroups, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries

// The database layer on both engines. PostgreSQL cases need YEB_TEST_PG (a URI of a
// database in which this test may create databases); scripts/test.sh provides one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/db/blob.hpp"
#include "platform/db/dialect.hpp"
#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/session_lock.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/num/decimal.hpp"

namespace db = yeb::db;
namespace fs = std::filesystem;

namespace {

struct Rec {
    std::int32_t T_Id = 0;
    std::string T_Nazwa;
    std::int32_t T_Wartosc = 0;
    static const db::TableDef& def() {
        static const db::TableDef d("TestT", "T",
                                    {db::col<&Rec::T_Id>("T_Id"), db::col<&Rec::T_Nazwa>("T_Nazwa", 60),
                                     db::col<&Rec::T_Wartosc>("T_Wartosc"), db::stream_col("T_Dane")},
                                    {db::Key{"Primary", {"T_Id"}, true}, db::Key{"Nazwa", {"T_Nazwa"}, false}},
                                    "T_Id");
        return d;
    }
};

std::string tmp_dir() { return db::testing::test_folder(); }

// A database of its own for each test: a file, or a PostgreSQL database made for it.
class DbTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        std::string why;
        bool skipped = false;
        if (!scratch_.create(GetParam(), "db", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
        source_ = scratch_.source();
        std::vector<const db::TableDef*> defs{&Rec::def()};
        db::DriverError e;
        ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), defs, nullptr, &e)) << e.message;
    }
    // The thread's tables and their use counters outlive a test: each test begins with none.
    void TearDown() override {
        db::close_thread_tables();
        scratch_.drop();
    }
    db::Table<Rec>& open_table() {
        auto& t = db::thread_table<Rec>();
        EXPECT_EQ(db::QZCHECKOPEN("", t, &db::use_counter<Rec>()), 0);
        return t;
    }
    void add(db::Table<Rec>& t, int id, std::string name, int v = 0) {
        t.clear();
        t.rec.T_Id = id;
        t.rec.T_Nazwa = std::move(name);
        t.rec.T_Wartosc = v;
        ASSERT_TRUE(t.add()) << db::FILEERROR();
    }
    db::testing::ScratchDatabase scratch_;
    std::string source_;
};

std::vector<std::string> walk(db::Table<Rec>& t, bool forward) {
    std::vector<std::string> out;
    while (forward ? t.next() : t.previous()) out.push_back(t.rec.T_Nazwa);
    return out;
}

TEST_P(DbTest, KeyOrderScansComparePolishTextWithoutCase) {
    auto& t = open_table();
    add(t, 1, "źdźbło");
    add(t, 2, "Ala");
    add(t, 3, "ąb");
    add(t, 4, "Zebra");
    add(t, 5, "ala  ");
    t.set(1);
    EXPECT_EQ(walk(t, true), (std::vector<std::string>{"Ala", "ala", "ąb", "Zebra", "źdźbło"}));
    EXPECT_EQ(db::ERRORCODE(), db::kErrNoRecord);
    EXPECT_EQ(walk(t, false), (std::vector<std::string>{"Zebra", "ąb", "ala", "Ala"}));
    // 'Ą' = 'ą', trailing blanks ignored
    t.clear();
    t.rec.T_Nazwa = "ĄB   ";
    ASSERT_TRUE(t.get(1));
    EXPECT_EQ(t.rec.T_Id, 3);
    t.rec.T_Nazwa = "ZEBRA";
    t.set_from(1);
    EXPECT_EQ(walk(t, true), (std::vector<std::string>{"Zebra", "źdźbło"}));
    t.rec.T_Id = 99;
    EXPECT_FALSE(t.get(0));
    EXPECT_EQ(db::ERRORCODE(), db::kErrNotFound);
    // a scan longer than one page, with a write in the middle
    for (int i = 10; i < 300; ++i) add(t, i, "n" + std::to_string(1000 + i), i);
    t.set(0);
    int seen = 0;
    while (t.next()) {
        ++seen;
        if (t.rec.T_Id == 150) {
            t.rec.T_Wartosc = -1;
            ASSERT_TRUE(t.put());
        }
    }
    EXPECT_EQ(seen, 295);
    t.rec.T_Id = 150;
    ASSERT_TRUE(t.get(0));
    EXPECT_EQ(t.rec.T_Wartosc, -1);
}

TEST_P(DbTest, DuplicateKeyAndStatementFailureKeepTheTransaction) {
    auto& t = open_table();
    add(t, 1, "a");
    t.rec.T_Id = 1;
    EXPECT_FALSE(t.add());
    EXPECT_EQ(db::ERRORCODE(), db::kErrDuplicate);
    EXPECT_EQ(db::FILEERRORCODE(), "23000");
    auto& tm = db::transactions();
    ASSERT_TRUE(tm.start("Outer"));
    add(t, 2, "b");
    // Reads between the writes and the failures must not move what a failure undoes.
    t.rec.T_Id = 2;
    EXPECT_TRUE(t.get(0));
    t.rec.T_Id = 1;
    EXPECT_FALSE(t.add());
    t.rec.T_Id = 2;
    EXPECT_TRUE(t.get(0));
    EXPECT_NE(db::EXECSQL("SELECT no_such_column FROM YEB.TestT"), 0);
    EXPECT_TRUE(tm.active());
    t.rec.T_Id = 2;
    EXPECT_TRUE(t.get(0));
    add(t, 3, "c");
    EXPECT_TRUE(tm.commit());
    std::int32_t n = 0;
    EXPECT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n), 0);
    EXPECT_EQ(n, 3);
}

TEST_P(DbTest, NestedCommitClosesALevelAndRollbackUndoesAll) {
    auto& t = open_table();
    auto& tm = db::transactions();
    ASSERT_TRUE(tm.start("A"));
    ASSERT_TRUE(tm.start("B"));
    add(t, 1, "x");
    EXPECT_TRUE(tm.commit());
    EXPECT_TRUE(tm.active());
    tm.rollback();
    EXPECT_FALSE(tm.active());
    std::int32_t n = -1;
    EXPECT_NE(db::GETSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(tm.start("A"));
    ASSERT_TRUE(tm.start("B"));
    add(t, 1, "x");
    EXPECT_TRUE(tm.commit());
    EXPECT_TRUE(tm.commit());
    EXPECT_FALSE(tm.active());
    EXPECT_NE(db::GETSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n), 0);
    EXPECT_EQ(n, 1);

    // A transaction takes the database with its first statement: until then another
    // connection writes freely, and one that never ran a statement ends either way.
    ASSERT_TRUE(tm.start("empty"));
    EXPECT_TRUE(tm.active());
    std::thread other([&] {
        ASSERT_TRUE(db::open_thread(source_));
        EXPECT_EQ(db::EXECSQL("INSERT INTO YEB.TestT (T_Id, T_Nazwa, T_Wartosc) VALUES (2, 'y', 0)"), 0)
            << db::FILEERROR();
        db::close_thread();
    });
    other.join();
    EXPECT_TRUE(tm.active());
    EXPECT_TRUE(tm.commit());
    ASSERT_TRUE(tm.start("empty"));
    tm.rollback();
    EXPECT_FALSE(tm.active());
    EXPECT_NE(db::GETSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n), 0);
    EXPECT_EQ(n, 2);
}

TEST_P(DbTest, DeadlockEndsTheTransactionAndTheManagerKnows) {
    auto& t = open_table();
    add(t, 1, "a");
    add(t, 2, "b");
    db::OpenOptions fast;
    fast.busy_timeout_ms = 100;
    std::atomic<int> stage{0};
    std::string codes[2];
    bool alive[2] = {true, true};
    auto worker = [&](int me) {
        ASSERT_TRUE(db::open_thread(source_, fast));
        auto& tm = db::transactions();
        bool started = tm.start("W");
        if (!started) {
            codes[me] = db::FILEERRORCODE();
            alive[me] = false;
            ++stage;
            return;
        }
        int first = me == 0 ? 1 : 2, second = me == 0 ? 2 : 1;
        bool ok = db::EXECSQL("UPDATE YEB.TestT SET T_Wartosc = 1 WHERE T_Id = ?", {first}) == 0;
        ++stage;
        while (stage.load() < 2) std::this_thread::yield();
        if (ok) ok = db::EXECSQL("UPDATE YEB.TestT SET T_Wartosc = 2 WHERE T_Id = ?", {second}) == 0;
        if (!ok) codes[me] = db::FILEERRORCODE();
        alive[me] = tm.active();
        if (alive[me]) tm.commit();
        db::close_thread();
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    // exactly one of the two lost: its code is 40001 and its transaction is gone
    EXPECT_NE(alive[0], alive[1]);
    int loser = alive[0] ? 1 : 0;
    EXPECT_EQ(codes[loser], "40001");
}

TEST_P(DbTest, ServerErrorKeepsItsMessage) {
    db::ServerFunction f;
    f.name = "TestRaise";
    f.arity = 1;
    f.plpgsql =
        "CREATE OR REPLACE FUNCTION yeb.TestRaise(t text) RETURNS integer LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION '%', t; END $$";
    f.sqlite = [](std::span<const db::Value> a) -> db::Value { throw db::ServerError(db::value_text(a[0])); };
    db::define_server_function(f);
    db::close_main();
    ASSERT_TRUE(db::open_main(source_));
    ASSERT_TRUE(db::install_server_functions(*db::thread_connection()));
    std::int32_t v = 0;
    EXPECT_NE(db::EXECSQL_LONG("SELECT YEB.TestRaise(?)", v, {"Aktualna sesja nie jest aktywna."}), 0);
    EXPECT_EQ(db::FILEERRORCODE(), "50000");
    EXPECT_EQ(db::FILEERROR(), "Aktualna sesja nie jest aktywna.");
    // in any case and among other uses of the schema's name, which stay as written
    EXPECT_NE(db::EXECSQL_LONG("SELECT yeb.testraise(T_Nazwa) FROM YEB.TestT UNION ALL SELECT yeb.TestRaise('x')", v),
              0);
    EXPECT_EQ(db::FILEERRORCODE(), "50000");
    EXPECT_EQ(db::FILEERROR(), "x");
}

TEST_P(DbTest, IdentityServerTimeAndConnectionId) {
    auto& t = open_table();
    t.clear();
    t.rec.T_Nazwa = "first";
    ASSERT_TRUE(t.add_identity()) << db::FILEERROR();
    EXPECT_EQ(t.rec.T_Id, 1);
    t.rec.T_Nazwa = "second";
    ASSERT_TRUE(t.add_identity());
    EXPECT_EQ(t.rec.T_Id, 2);
    const auto& d = db::thread_connection()->dialect();
    auto ts = db::query_value("SELECT " + d.server_timestamp());
    ASSERT_TRUE(ts);
    std::time_t now = std::time(nullptr);
    std::tm lt{};
    localtime_r(&now, &lt);
    std::int64_t local = static_cast<std::int64_t>(now) + lt.tm_gmtoff - 631152000;
    EXPECT_LT(std::llabs(db::value_integer(*ts) - local), 120);
    auto utc = db::query_value("SELECT " + d.server_utc_seconds());
    ASSERT_TRUE(utc);
    EXPECT_LT(std::llabs(db::value_integer(*utc) - static_cast<std::int64_t>(now)), 120);
    std::int32_t id = 0;
    EXPECT_EQ(db::EXECSQL_LONG(d.connection_id_query(), id), 0);
    EXPECT_GT(id, 0);
}

// A row whose column the database chooses in the statement that writes it, unless a
// condition finds a row: the buffer gets the chosen value and the identity, or stays as it was.
TEST_P(DbTest, AddChosenWritesOnlyWhileTheConditionFindsNothing) {
    auto& t = open_table();
    auto sql_int = [](const std::string& q) {
        std::int32_t n = -1;
        EXPECT_EQ(db::EXECSQL_LONG(q, n), 0) << q;
        return n;
    };
    const auto add_row = [&](const char* name, int v) {
        t.clear();
        t.rec.T_Nazwa = name;
        t.rec.T_Wartosc = v;
        ASSERT_TRUE(t.add_identity()) << db::FILEERROR();
    };
    add_row("a", 40);
    const std::vector<db::Param> none;
    const std::vector<db::Param> at_least{db::Param(40)};
    const std::vector<db::Param> name{db::Param("blocker")};
    const std::string next = "SELECT COALESCE(MAX(T_Wartosc),0)+1 FROM YEB.TestT WHERE T_Wartosc>=?";
    const std::string blocked = "SELECT 1 FROM YEB.TestT WHERE T_Nazwa=?";
    t.clear();
    t.rec.T_Nazwa = "b";
    t.rec.T_Wartosc = 7;  // replaced by the chosen value
    bool added = false;
    ASSERT_TRUE(t.add_chosen({"T_Wartosc", next, at_least, blocked, name}, added)) << db::FILEERROR();
    EXPECT_TRUE(added);
    EXPECT_EQ(t.rec.T_Wartosc, 41);
    EXPECT_EQ(t.rec.T_Id, 2);
    EXPECT_EQ(t.rec.T_Nazwa, "b");
    EXPECT_EQ(sql_int("SELECT T_Wartosc FROM YEB.TestT WHERE T_Id=2"), 41);

    add_row("blocker", 1);
    t.clear();
    t.rec.T_Nazwa = "c";
    t.rec.T_Wartosc = 7;
    ASSERT_TRUE(t.add_chosen({"T_Wartosc", next, at_least, blocked, name}, added));
    EXPECT_FALSE(added);
    EXPECT_EQ(t.rec.T_Wartosc, 7);
    EXPECT_EQ(t.rec.T_Id, 0);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TestT"), 3);

    // in a transaction, and refused values: nothing written, the transaction goes on
    auto& tm = db::transactions();
    ASSERT_TRUE(tm.start("chosen"));
    EXPECT_FALSE(t.add_chosen({"T_Brak", next, at_least, blocked, name}, added));
    EXPECT_FALSE(t.add_chosen({"T_Id", next, at_least, blocked, name}, added));  // the identity
    EXPECT_FALSE(t.add_chosen({"T_Wartosc", "SELECT T_Nieznana FROM YEB.TestT", none, blocked, name}, added));
    EXPECT_FALSE(added);
    ASSERT_TRUE(tm.active());
    t.rec.T_Nazwa = "d";
    ASSERT_TRUE(t.add_chosen({"T_Wartosc", next, at_least, "SELECT 1 FROM YEB.TestT WHERE T_Id<0", none}, added));
    EXPECT_TRUE(added);
    EXPECT_EQ(t.rec.T_Wartosc, 42);
    tm.rollback();
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TestT"), 3);
}

// A missing table has a driver code of its own on both engines, whatever language the
// server speaks; other failures that say "does not exist" are not it.
TEST_P(DbTest, MissingTableHasItsOwnDriverCode) {
    struct Missing {
        std::int32_t M_Id = 0;
        static const db::TableDef& def() {
            static const db::TableDef d("BrakTabeli", "M", {db::col<&Missing::M_Id>("M_Id")},
                                        {db::Key{"Primary", {"M_Id"}, true}});
            return d;
        }
    };
    auto& m = db::thread_table<Missing>();
    EXPECT_FALSE(m.open());
    EXPECT_EQ(db::ERRORCODE(), db::kErrTableMissing);
    EXPECT_EQ(db::FILEERRORCODE(), db::kTableMissing);
    EXPECT_FALSE(db::FILEERROR().empty());

    struct Case {
        const char* sql;
        bool missing;
    } cases[] = {
        {"SELECT 1 FROM YEB.BrakTabeli", true},
        {"UPDATE YEB.BrakTabeli SET M_Id = 1", true},
        {"SELECT Brak_Kolumny FROM YEB.TestT", false},
        {"SELECT T_Id FROM YEB.TestT WHERE", false},
    };
    for (const auto& c : cases) {
        EXPECT_NE(db::EXECSQL(c.sql), 0) << c.sql;
        EXPECT_EQ(db::FILEERRORCODE() == db::kTableMissing, c.missing) << c.sql << ": " << db::FILEERROR();
    }
}

// The lock a session holds on its id: one holder at a time, asked without waiting, gone
// when let go or when its holder ends.
TEST_P(DbTest, SessionLockHasOneHolderAndEndsWithIt) {
    const std::string& src = scratch_.source();
    const bool file_locks = GetParam() == db::Engine::sqlite;
    db::SessionLock a, b;
    ASSERT_EQ(a.try_lock(src, 7), db::LockTake::taken);
    EXPECT_EQ(db::probe_session_lock(src, 7), db::LockState::held);
    EXPECT_EQ(db::probe_session_lock(src, 7), db::LockState::held);  // a probe leaves it as it was
    EXPECT_EQ(b.try_lock(src, 7), db::LockTake::held_elsewhere);
    EXPECT_EQ(b.try_lock(src, 8), db::LockTake::taken);  // another id is another lock
    a.unlock();
    EXPECT_EQ(b.try_lock(src, 7), db::LockTake::taken);  // also lets 8 go
    EXPECT_EQ(db::probe_session_lock(src, 7), db::LockState::held);
    EXPECT_NE(db::probe_session_lock(src, 8), db::LockState::held);

    // Let go, the lock is free at once; its lock file went with it, so nobody can tell.
    b.unlock();
    EXPECT_EQ(db::probe_session_lock(src, 7), file_locks ? db::LockState::unknown : db::LockState::free);
    if (file_locks) {
        // A holder that ends without letting go (a process that dies) leaves its file: free.
        { db::SessionLock c; ASSERT_EQ(c.try_lock(src, 9), db::LockTake::taken); }
        EXPECT_EQ(db::probe_session_lock(src, 9), db::LockState::free);
        db::forget_session_lock(src, 9);
        EXPECT_EQ(db::probe_session_lock(src, 9), db::LockState::unknown);
    }
    EXPECT_EQ(db::SessionLock().try_lock("nonsense", 7), db::LockTake::failed);
    EXPECT_EQ(db::probe_session_lock("nonsense", 7), db::LockState::unknown);
}

TEST_P(DbTest, OutsideValuesStayValues) {
    auto& t = open_table();
    const std::string nasty[] = {"O'Brien", "x'; DROP TABLE YEB.TestT; --", "a /* b", "ab\0cd"};
    std::string with_nul("ab\0cd", 5);
    int id = 1;
    for (std::string s : {nasty[0], nasty[1], nasty[2], with_nul}) add(t, id++, s);
    std::int32_t n = 0;
    ASSERT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT WHERE T_Nazwa = ?", n, {nasty[1]}), 0);
    EXPECT_EQ(n, 1);
    t.rec.T_Id = 4;
    ASSERT_TRUE(t.get(0));
    EXPECT_EQ(t.rec.T_Nazwa, "ab");  // a text ends at NUL, as a CSTRING does
    db::View<Rec> v(t, 0);
    ASSERT_TRUE(v.set_filter("T_Nazwa = ? OR T_Nazwa = ?", {std::string("O'Brien"), std::string("a /* b")}));
    ASSERT_TRUE(v.open());
    int rows = 0;
    while (v.next()) ++rows;
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n), 0);
    EXPECT_EQ(n, 4);
}

TEST_P(DbTest, ViewsFilterRangeWriteAndRestorePosition) {
    auto& t = open_table();
    for (int i = 1; i <= 6; ++i) add(t, i, i <= 3 ? "a" : "b", i);
    {
        db::View<Rec> v(t, 1);
        ASSERT_TRUE(v.set_filter("T_Wartosc <> ?", {std::int64_t{5}}));
        t.rec.T_Nazwa = "B";
        v.set_range(1);
        ASSERT_TRUE(v.open());
        std::vector<int> ids;
        while (v.next()) {
            ids.push_back(t.rec.T_Id);
            if (t.rec.T_Id == 4) {
                t.rec.T_Wartosc = 40;
                EXPECT_TRUE(v.put());
            }
            if (t.rec.T_Id == 6) {
                EXPECT_TRUE(v.erase());
            }
        }
        EXPECT_EQ(ids, (std::vector<int>{4, 6}));
        EXPECT_EQ(db::ERRORCODE(), db::kErrNoRecord);
        EXPECT_TRUE(v.first());
        EXPECT_EQ(t.rec.T_Id, 4);
        EXPECT_FALSE(v.set_filter("no_such_column = 1"));
        EXPECT_EQ(db::ERRORCODE(), db::kErrBadFilter);
    }
    t.set(0);
    ASSERT_TRUE(t.next());
    ASSERT_TRUE(t.next());
    auto saved = t.save_state();
    t.rec.T_Id = 5;
    ASSERT_TRUE(t.get(0));
    t.restore_state(saved);
    EXPECT_EQ(t.rec.T_Id, 2);
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.rec.T_Id, 3);
    EXPECT_EQ(t.position().key.size(), 1u);
    // an alias buffer walks on its own
    db::Table<Rec> alias;
    ASSERT_TRUE(alias.open());
    alias.set(0);
    ASSERT_TRUE(alias.next());
    EXPECT_EQ(alias.rec.T_Id, 1);
    EXPECT_EQ(t.rec.T_Id, 3);
}

// A walk goes on from the row a keyed read or a write left current, even when a view of
// the same table closes on another row meanwhile; one view's walks follow each change of
// its filter, range and direction.
TEST_P(DbTest, WalksGoOnFromTheCurrentRowAndViewsFollowTheirFilter) {
    auto& t = open_table();
    for (int i = 1; i <= 8; ++i) add(t, i, i % 2 ? "odd" : "even", i * 10);
    t.set(0);
    t.rec.T_Id = 3;
    ASSERT_TRUE(t.get(0));
    {
        db::View<Rec> v(t, 0);
        ASSERT_TRUE(v.set_filter("T_Wartosc > ?", {std::int64_t{60}}));
        ASSERT_TRUE(v.open());
        ASSERT_TRUE(v.next());
        EXPECT_EQ(t.rec.T_Id, 7);
    }  // the view's row 7 becomes the table's current row
    EXPECT_EQ(t.position().key, std::vector<db::Value>{std::int64_t{7}});
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.rec.T_Id, 4);  // the table's own walk goes on after row 3
    add(t, 20, "odd", 200);
    EXPECT_FALSE(t.next());  // after the row just added, the last one

    struct Case {
        const char* filter;
        std::vector<db::Value> params;
        const char* range;  // the name key's value the rows share, or none
        bool forward;
        std::vector<int> ids;
    };
    const Case cases[] = {  // in the name key's order: "even" first, then the id
        {"T_Wartosc >= ?", {std::int64_t{50}}, nullptr, true, {6, 8, 5, 7, 20}},
        {"T_Wartosc >= ?", {std::int64_t{50}}, nullptr, false, {20, 7, 5, 8, 6}},
        {"T_Wartosc >= ?", {std::int64_t{50}}, "even", true, {6, 8}},
        {"T_Wartosc < ?", {std::int64_t{50}}, "even", false, {4, 2}},
        {"T_Wartosc < ?", {std::int64_t{50}}, nullptr, true, {2, 4, 1, 3}},
        {"", {}, "odd", true, {1, 3, 5, 7, 20}},
    };
    db::View<Rec> v(t, 1);
    for (const auto& c : cases) {
        ASSERT_TRUE(v.set_filter(c.filter, c.params)) << c.filter;
        if (c.range) {
            t.rec.T_Nazwa = c.range;
            v.set_range(1);
        } else {
            v.set_range(0);
        }
        ASSERT_TRUE(v.open());
        std::vector<int> ids;
        while (c.forward ? v.next() : v.previous()) ids.push_back(t.rec.T_Id);
        EXPECT_EQ(ids, c.ids) << c.filter << " " << (c.range ? c.range : "-") << (c.forward ? " forward" : " back");
    }
}

TEST_P(DbTest, BlobsStreamInPieces) {
    auto& t = open_table();
    add(t, 1, "blob");
    std::string data(700 * 1024, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
    std::istringstream in(data);
    ASSERT_TRUE(db::write_blob(Rec::def(), "T_Dane", t.position(), in, data.size())) << db::FILEERROR();
    std::ostringstream out;
    std::uint64_t size = 0;
    ASSERT_TRUE(db::read_blob(Rec::def(), "T_Dane", t.position(), out, &size)) << db::FILEERROR();
    EXPECT_EQ(size, data.size());
    EXPECT_TRUE(out.str() == data);
}

// A lock taken until the transaction's end holds against another connection, also across
// a statement that failed and was undone alone.
TEST_P(DbTest, TransactionLockHoldsUntilTheEndAcrossAFailedStatement) {
    open_table();
    auto& tm = db::transactions();
    ASSERT_TRUE(tm.start("Holder"));
    ASSERT_TRUE(db::lock_until_transaction_end(42));
    ASSERT_TRUE(db::lock_until_transaction_end(42));  // held already: nothing more
    EXPECT_NE(db::EXECSQL("SELECT no_such_column FROM YEB.TestT"), 0);
    ASSERT_TRUE(tm.active());
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.TestT (T_Id, T_Nazwa, T_Wartosc) VALUES (1, 'a', 0)"), 0);
    std::atomic<bool> through{false};
    std::int32_t seen = -1;
    std::thread other([&] {
        ASSERT_TRUE(db::open_thread(source_));
        auto& t2 = db::transactions();
        ASSERT_TRUE(t2.start("Waiter"));
        ASSERT_TRUE(db::lock_until_transaction_end(42));
        ASSERT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", seen), 0);
        through = true;
        t2.commit();
        db::close_thread();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(through.load());
    ASSERT_TRUE(tm.commit());
    other.join();
    EXPECT_TRUE(through.load());
    EXPECT_EQ(seen, 1);  // it read after the holder's commit
}

// A read sent ahead answers what the read itself would: after the statement that carried
// it, and never across a later write or other values.
TEST_P(DbTest, ReadsAheadAnswerAsTheReadWould) {
    auto& t = open_table();
    add(t, 1, "a", 1);
    add(t, 2, "b", 2);
    const std::string read = "SELECT T_Wartosc FROM YEB.TestT WHERE T_Id=?";
    auto value = [&](int id) {
        std::int32_t v = -1;
        EXPECT_EQ(db::EXECSQL_LONG(read, v, {id}), 0) << db::FILEERROR();
        return v;
    };
    auto& tm = db::transactions();
    ASSERT_TRUE(tm.start("Ahead"));
    const db::Param one[] = {1};
    // carried by a write of the same row: read after it
    db::read_ahead(read, one);
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.TestT SET T_Wartosc = 7 WHERE T_Id = 1"), 0);
    EXPECT_EQ(value(1), 7);
    // carried by another read; a write before the read itself
    db::read_ahead(read, one);
    std::string name;
    EXPECT_EQ(db::EXECSQL_STRING("SELECT T_Nazwa FROM YEB.TestT WHERE T_Id=?", name, {2}), 0);
    EXPECT_EQ(name, "b");
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.TestT SET T_Wartosc = 9 WHERE T_Id = 1"), 0);
    EXPECT_EQ(value(1), 9);
    // other values
    db::read_ahead(read, one);
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.TestT SET T_Nazwa = 'c' WHERE T_Id = 2"), 0);
    EXPECT_EQ(value(2), 2);
    // a read ahead that fails costs its carrier and the transaction nothing
    const std::string failing = "SELECT 1 / (T_Wartosc - T_Wartosc) FROM YEB.TestT WHERE T_Id=?";
    db::read_ahead(failing, one);
    ASSERT_EQ(db::EXECSQL("UPDATE YEB.TestT SET T_Wartosc = 11 WHERE T_Id = 2"), 0);
    EXPECT_TRUE(tm.active());
    ASSERT_TRUE(tm.commit());
    EXPECT_EQ(value(1), 9);
    EXPECT_EQ(value(2), 11);
}

// The commit that travels with a write: only when the write succeeds, and nested levels
// only close their own level.
TEST_P(DbTest, CommitWithAWriteOnlyWhenItSucceeds) {
    auto& t = open_table();
    add(t, 1, "a", 1);
    auto& tm = db::transactions();
    auto count = [] {
        std::int32_t n = -1;
        EXPECT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n), 0);
        return n;
    };
    auto insert = [](int id) {
        return [id] {
            return db::EXECSQL("INSERT INTO YEB.TestT (T_Id, T_Nazwa, T_Wartosc) VALUES (?, 'x', 0)", {id}) == 0;
        };
    };
    ASSERT_TRUE(tm.start("Outer"));
    add(t, 2, "b");
    bool committed = true;
    EXPECT_FALSE(tm.write_and_commit(insert(1), committed));  // a duplicate
    EXPECT_FALSE(committed);
    ASSERT_TRUE(tm.active());
    ASSERT_TRUE(tm.start("Inner"));
    EXPECT_TRUE(tm.write_and_commit(insert(3), committed));
    EXPECT_TRUE(committed);
    EXPECT_TRUE(tm.active());  // the inner level only
    EXPECT_TRUE(tm.write_and_commit(insert(4), committed));
    EXPECT_TRUE(committed);
    EXPECT_FALSE(tm.active());
    EXPECT_EQ(tm.depth(), 0);
    EXPECT_FALSE(tm.commit());
    EXPECT_EQ(count(), 4);
    // a table's own insert, and a transaction that only reads before it
    ASSERT_TRUE(tm.start("Again"));
    EXPECT_EQ(count(), 4);
    t.clear();
    t.rec.T_Id = 5;
    t.rec.T_Nazwa = "e";
    EXPECT_TRUE(tm.write_and_commit([&] { return t.add(); }, committed));
    EXPECT_TRUE(committed);
    EXPECT_FALSE(tm.active());
    std::thread other([&] {
        ASSERT_TRUE(db::open_thread(source_));
        EXPECT_EQ(count(), 5);
        db::close_thread();
    });
    other.join();
}

TEST_P(DbTest, ThreadsBorrowTheMainConnectionAndDisconnect) {
    auto& t = open_table();
    add(t, 1, "a");
    std::int32_t seen = 0;
    std::thread w([&] {
        std::int32_t n = 0;
        db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n);
        seen = n;
        db::close_thread();  // a borrowing worker never closes the main connection
    });
    w.join();
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(t.is_open());
    db::disconnect_thread();
    EXPECT_FALSE(t.is_open());
    std::int32_t counter = 5;
    EXPECT_EQ(db::QZCHECKOPEN("", t, &counter), 0);
    EXPECT_EQ(counter, 6);
    EXPECT_TRUE(t.is_open());
    t.rec.T_Id = 1;
    EXPECT_TRUE(t.get(0));
}

// Close-all walks the tables a thread has: its own, never another thread's, and none of a
// thread that has ended.
TEST_P(DbTest, ClosingEveryTableClosesTheThreadsOwn) {
    auto* mine = db::open_table<Rec>();
    ASSERT_NE(mine, nullptr) << db::FILEERROR();
    EXPECT_EQ(db::use_counter<Rec>(), 1);
    std::size_t worker_had = 0;
    bool worker_closed = false;
    std::thread w([&] {
        auto* theirs = db::open_table<Rec>();
        if (theirs == nullptr) return;
        worker_had = db::close_thread_tables();
        worker_closed = !theirs->is_open() && db::use_counter<Rec>() == 0;
        db::close_thread();
    });
    w.join();
    EXPECT_EQ(worker_had, 1u);
    EXPECT_TRUE(worker_closed);
    EXPECT_TRUE(mine->is_open());  // the worker's close-all left the main thread's table
    EXPECT_EQ(db::use_counter<Rec>(), 1);
    const std::size_t had = db::close_thread_tables();
    EXPECT_GE(had, 1u);
    EXPECT_FALSE(mine->is_open());
    EXPECT_EQ(db::use_counter<Rec>(), 0);
    std::int32_t code = -1;
    EXPECT_EQ(db::open_table<Rec>(&code), mine);  // opens again: the same instance
    EXPECT_EQ(code, 0);
    EXPECT_EQ(db::close_thread_tables(), had);  // the ended worker's table left the list
}

// Borrowing workers and the main thread on the one main connection at once: statements
// take turns, and the main thread's walk reads again after the workers' writes.
TEST_P(DbTest, BorrowersAndTheMainThreadTakeTurnsOnTheMainConnection) {
    auto& t = open_table();
    for (int i = 1; i <= 100; ++i) add(t, i, "m" + std::to_string(i), i);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w)
        workers.emplace_back([&, w] {
            auto& mine = db::thread_table<Rec>();
            if (!mine.open()) return void(++bad);
            for (int i = 0; i < 60 && !stop; ++i) {
                mine.clear();
                mine.rec.T_Id = 1000 + w * 1000 + i;
                mine.rec.T_Nazwa = "w";
                if (!mine.add()) ++bad;
                std::int32_t n = 0;
                if (db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n) != 0 || n < 100) ++bad;
            }
        });
    for (int round = 0; round < 5; ++round) {
        t.set(0);
        int last = 0, seen = 0;
        while (t.next()) {
            if (t.rec.T_Id <= last) ++bad;
            last = t.rec.T_Id;
            ++seen;
        }
        if (seen < 100) ++bad;
    }
    stop = true;
    for (auto& w : workers) w.join();
    EXPECT_EQ(bad.load(), 0);
}

// The server ends the backend in the middle of a transaction: the statement gives the
// driver's "connection gone", the transaction is known to be over, and after the thread's
// disconnect the next open connects again.
TEST_P(DbTest, ServerGoingAwayEndsTheTransactionAndReconnects) {
    if (GetParam() == db::Engine::sqlite) GTEST_SKIP() << "an embedded database has no server to lose";
    auto& t = open_table();
    add(t, 1, "before");
    auto& tm = db::transactions();
    ASSERT_TRUE(tm.start("Lost"));
    add(t, 2, "inside");
    std::int64_t pid = db::thread_connection()->connection_id();
    std::int32_t killed = 0;
    std::thread admin([&] {
        ASSERT_TRUE(db::open_thread(source_)) << db::FILEERROR();
        db::EXECSQL_LONG("SELECT CASE WHEN pg_terminate_backend(?, 5000) THEN 1 ELSE 0 END", killed, {pid});
        db::close_thread();
    });
    admin.join();
    ASSERT_EQ(killed, 1);
    t.clear();
    t.rec.T_Id = 3;
    EXPECT_FALSE(t.add());
    EXPECT_EQ(db::ERRORCODE(), db::kErrDriver);
    EXPECT_EQ(db::FILEERRORCODE(), "08006");
    EXPECT_FALSE(tm.active());
    EXPECT_FALSE(tm.commit());
    EXPECT_FALSE(t.is_open());
    EXPECT_NE(db::EXECSQL("SELECT 1"), 0);
    EXPECT_EQ(db::FILEERRORCODE(), "08006");

    db::disconnect_thread();
    ASSERT_EQ(db::QZCHECKOPEN("", t, &db::use_counter<Rec>()), 0) << db::FILEERROR();
    std::int32_t n = 0;
    ASSERT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT", n), 0);
    EXPECT_EQ(n, 1);  // the row of the lost transaction is not there
    EXPECT_NE(db::thread_connection()->connection_id(), pid);
    ASSERT_TRUE(tm.start("Again"));
    add(t, 2, "after");
    EXPECT_TRUE(tm.commit());
}

// Exact decimals: values written and read back digit for digit, compared and summed in
// SQL as numbers, on both engines.
struct DecRec {
    std::int32_t D_Id = 0;
    yeb::num::Decimal D_Kwota;  // DECIMAL(15,2)
    yeb::num::Decimal D_Kurs;   // DECIMAL(15,4)
    yeb::num::Decimal D_Proc;   // DECIMAL(5,2)
    static const db::TableDef& def() {
        static const db::TableDef d("TestDec", "D",
                                    {db::col<&DecRec::D_Id>("D_Id"), db::dec_col<&DecRec::D_Kwota, 15, 2>("D_Kwota"),
                                     db::dec_col<&DecRec::D_Kurs, 15, 4>("D_Kurs"),
                                     db::dec_col<&DecRec::D_Proc, 5, 2>("D_Proc")},
                                    {db::Key{"Primary", {"D_Id"}, true}});
        return d;
    }
};

// The table of R made in the test's database (or brought up to R's definition), opened.
template <class R>
db::Table<R>& made_table(std::vector<std::string>* log = nullptr) {
    std::vector<const db::TableDef*> defs{&R::def()};
    db::DriverError e;
    EXPECT_TRUE(db::upgrade_schema(*db::thread_connection(), defs, log, &e)) << e.message;
    auto& t = db::thread_table<R>();
    EXPECT_EQ(db::QZCHECKOPEN("", t, &db::use_counter<R>()), 0);
    return t;
}

TEST_P(DbTest, DecimalsKeepEveryDigitAndSumInSql) {
    using yeb::num::Decimal;
    auto& t = made_table<DecRec>();
    ASSERT_FALSE(HasFailure());
    auto dec = [](const char* s) { return *Decimal::parse(s); };
    struct Case {
        const char* kwota;
        Decimal kurs;
        const char* proc;
        const char* kurs_read;  // as read back, every place of the scale
    } cases[] = {
        {"0.01", dec("0.0001"), "0.01", "0.0001"},
        {"-0.01", yeb::num::div(Decimal(1), Decimal(3), 4), "-0.01", "0.3333"},  // 1/3 at scale 4
        {"9999999999999.99", dec("99999999999.9999"), "999.99", "99999999999.9999"},
        {"-9999999999999.99", dec("-99999999999.9999"), "-999.99", "-99999999999.9999"},
        {"1234.5", dec("4.26785"), "23", "4.2679"},  // rounded half away from zero when written
        {"0", dec("-2.00005"), "0", "-2.0001"},
    };
    Decimal sum_kwota, sum_kurs, sum_proc;
    int id = 0;
    for (const auto& c : cases) {
        t.clear();
        t.rec.D_Id = ++id;
        t.rec.D_Kwota = dec(c.kwota);
        t.rec.D_Kurs = c.kurs;
        t.rec.D_Proc = dec(c.proc);
        ASSERT_TRUE(t.add()) << db::FILEERROR();
        sum_kwota = sum_kwota + dec(c.kwota);
        sum_kurs = sum_kurs + dec(c.kurs_read);
        sum_proc = sum_proc + dec(c.proc);
    }
    id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kwota);
        t.clear();
        t.rec.D_Id = ++id;
        ASSERT_TRUE(t.get(0));
        EXPECT_EQ(t.rec.D_Kwota, dec(c.kwota));
        EXPECT_EQ(t.rec.D_Kwota.scale(), 2);
        EXPECT_EQ(t.rec.D_Kurs.to_string(), c.kurs_read);
        EXPECT_EQ(t.rec.D_Proc, dec(c.proc));
    }
    {
        db::Lease l;
        ASSERT_TRUE(l);
        db::Statement* st = l->prepare("SELECT SUM(D_Kwota), SUM(D_Kurs), SUM(D_Proc), "
                                       "(SELECT COUNT(*) FROM YEB.TestDec WHERE D_Kurs < ?) FROM YEB.TestDec");
        ASSERT_NE(st, nullptr);
        db::Param p[] = {db::Param::scaled(3333, 4)};  // below 0.3333: 0.0001 and the two negatives
        ASSERT_TRUE(st->execute(p)) << l->last_error().message;
        ASSERT_TRUE(st->next_row());
        EXPECT_EQ(Decimal::from_units(st->get_scaled(0, 2), 2), sum_kwota);
        EXPECT_EQ(Decimal::from_units(st->get_scaled(1, 4), 4), sum_kurs);
        EXPECT_EQ(Decimal::from_units(st->get_scaled(2, 2), 2), sum_proc);
        EXPECT_EQ(st->get_int(3), 3);
        st->reset();
    }
    // A value past the precision is refused, and the table keeps what it had.
    t.clear();
    t.rec.D_Id = 99;
    t.rec.D_Proc = dec("1000");
    EXPECT_THROW(t.add(), std::overflow_error);
    t.rec.D_Id = 99;
    EXPECT_FALSE(t.get(0));
}

// The same table as an older dictionary kept it: floating-point columns.
struct OldDecRec {
    std::int32_t D_Id = 0;
    double D_Kwota = 0, D_Kurs = 0, D_Proc = 0;
    static const db::TableDef& def() {
        static const db::TableDef d("TestDec", "D",
                                    {db::col<&OldDecRec::D_Id>("D_Id"), db::col<&OldDecRec::D_Kwota>("D_Kwota"),
                                     db::col<&OldDecRec::D_Kurs>("D_Kurs"), db::col<&OldDecRec::D_Proc>("D_Proc")},
                                    {db::Key{"Primary", {"D_Id"}, true}});
        return d;
    }
};

// An upgrade turns the old columns into decimals without losing a value, once.
TEST_P(DbTest, UpgradeConvertsFloatingPointColumnsToDecimals) {
    using yeb::num::Decimal;
    db::DriverError e;
    std::vector<const db::TableDef*> old_defs{&OldDecRec::def()};
    ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), old_defs, nullptr, &e)) << e.message;
    struct Case {
        double kwota, kurs, proc;
        const char *kwota_read, *kurs_read, *proc_read;
    } cases[] = {
        {0.01, 1.0 / 3.0, -0.01, "0.01", "0.3333", "-0.01"},
        {9999999999999.99, 99999999999.9999, 999.99, "9999999999999.99", "99999999999.9999", "999.99"},
        {-1234.5, 4.2678, 23, "-1234.50", "4.2678", "23.00"},
    };
    {
        auto& t = db::thread_table<OldDecRec>();
        ASSERT_EQ(db::QZCHECKOPEN("", t, &db::use_counter<OldDecRec>()), 0);
        int id = 0;
        for (const auto& c : cases) {
            t.clear();
            t.rec = OldDecRec{++id, c.kwota, c.kurs, c.proc};
            ASSERT_TRUE(t.add()) << db::FILEERROR();
        }
        t.close();
    }
    std::vector<const db::TableDef*> defs{&DecRec::def()};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> log;
        ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), defs, &log, &e)) << e.message;
        EXPECT_EQ(log.size(), run == 0 ? 3u : 0u);  // the second finds nothing to convert
        auto& t = db::thread_table<DecRec>();
        ASSERT_EQ(db::QZCHECKOPEN("", t, &db::use_counter<DecRec>()), 0);
        int id = 0;
        for (const auto& c : cases) {
            t.clear();
            t.rec.D_Id = ++id;
            ASSERT_TRUE(t.get(0));
            EXPECT_EQ(t.rec.D_Kwota.to_string(), c.kwota_read);
            EXPECT_EQ(t.rec.D_Kurs.to_string(), c.kurs_read);
            EXPECT_EQ(t.rec.D_Proc.to_string(), c.proc_read);
        }
        t.close();
    }
}

// A decimal column in a key: rows in the numbers' order (not their texts'), found, ranged
// and found again by their exact values.
struct DecKeyRec {
    std::int32_t DK_Grupa = 0;
    yeb::num::Decimal DK_Stawka;  // DECIMAL(5,2)
    std::string DK_Nazwa;
    static const db::TableDef& def() {
        static const db::TableDef d("TestDecKey", "DK",
                                    {db::col<&DecKeyRec::DK_Grupa>("DK_Grupa"),
                                     db::dec_col<&DecKeyRec::DK_Stawka, 5, 2>("DK_Stawka"),
                                     db::col<&DecKeyRec::DK_Nazwa>("DK_Nazwa", 20)},
                                    {db::Key{"Primary", {"DK_Grupa", "DK_Stawka"}, true},
                                     db::Key{"Stawka", {"DK_Stawka"}, false}});
        return d;
    }
};

// The table as an older dictionary kept it: the rate as floating point, and a column the
// newer dictionary no longer names.
struct OldDecKeyRec {
    std::int32_t DK_Grupa = 0;
    double DK_Stawka = 0;
    std::string DK_Nazwa;
    std::int32_t DK_Stare = 0;
    static const db::TableDef& def() {
        static const db::TableDef d("TestDecKey", "DK",
                                    {db::col<&OldDecKeyRec::DK_Grupa>("DK_Grupa"),
                                     db::col<&OldDecKeyRec::DK_Stawka>("DK_Stawka"),
                                     db::col<&OldDecKeyRec::DK_Nazwa>("DK_Nazwa", 20),
                                     db::col<&OldDecKeyRec::DK_Stare>("DK_Stare")},
                                    {db::Key{"Primary", {"DK_Grupa", "DK_Stawka"}, true},
                                     db::Key{"Stawka", {"DK_Stawka"}, false}});
        return d;
    }
};

// The rows of the key-order walk, "group:rate:name".
std::vector<std::string> walk(db::Table<DecKeyRec>& t, int key) {
    std::vector<std::string> out;
    t.set(key);
    while (t.next()) out.push_back(std::to_string(t.rec.DK_Grupa) + ":" + t.rec.DK_Stawka.to_string() + ":" + t.rec.DK_Nazwa);
    return out;
}

TEST_P(DbTest, DecimalKeysOrderFindAndRangeByTheirValues) {
    using yeb::num::Decimal;
    auto& t = made_table<DecKeyRec>();
    ASSERT_FALSE(HasFailure());
    const std::pair<int, const char*> rows[] = {{1, "10"}, {1, "2"}, {1, "-1.5"}, {1, "0.05"}, {1, "0.5"}, {2, "2"}, {2, "23"}};
    for (const auto& [g, r] : rows) {
        t.clear();
        t.rec.DK_Grupa = g;
        t.rec.DK_Stawka = *Decimal::parse(r);
        t.rec.DK_Nazwa = std::string("n") + r;
        ASSERT_TRUE(t.add()) << db::FILEERROR();
    }
    t.rec.DK_Grupa = 1;
    t.rec.DK_Stawka = *Decimal::parse("2.00");
    EXPECT_FALSE(t.add());  // the same key, written another way
    EXPECT_EQ(walk(t, 0), (std::vector<std::string>{"1:-1.50:n-1.5", "1:0.05:n0.05", "1:0.50:n0.5", "1:2.00:n2",
                                                     "1:10.00:n10", "2:2.00:n2", "2:23.00:n23"}));
    EXPECT_EQ(walk(t, 1), (std::vector<std::string>{"1:-1.50:n-1.5", "1:0.05:n0.05", "1:0.50:n0.5", "1:2.00:n2",
                                                     "2:2.00:n2", "1:10.00:n10", "2:23.00:n23"}));
    // Found by the exact value; another rate of the group is another row.
    t.clear();
    t.rec.DK_Grupa = 1;
    t.rec.DK_Stawka = *Decimal::parse("0.5");
    ASSERT_TRUE(t.get(0));
    EXPECT_EQ(t.rec.DK_Nazwa, "n0.5");
    t.rec.DK_Stawka = *Decimal::parse("0.51");
    EXPECT_FALSE(t.get(0));
    // A range over the rate, and a row found again by its position.
    {
        db::View<DecKeyRec> v(t, 1);
        t.rec.DK_Stawka = *Decimal::parse("2");
        v.set_range(1);
        ASSERT_TRUE(v.open());
        std::vector<int> groups;
        while (v.next()) groups.push_back(t.rec.DK_Grupa);
        EXPECT_EQ(groups, (std::vector<int>{1, 2}));
    }
    t.clear();
    t.rec.DK_Grupa = 1;
    t.rec.DK_Stawka = *Decimal::parse("10");
    ASSERT_TRUE(t.get(0));
    const db::Position at = t.position();
    t.set(0);
    ASSERT_TRUE(t.next());
    ASSERT_TRUE(t.reget(at));
    EXPECT_EQ(t.rec.DK_Nazwa, "n10");
    t.rec.DK_Nazwa = "dziesiec";
    ASSERT_TRUE(t.put()) << db::FILEERROR();
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.rec.DK_Grupa, 2);
    EXPECT_EQ(t.rec.DK_Stawka.to_string(), "2.00");
    const auto n = db::query_value("SELECT COUNT(*) FROM YEB.TestDecKey WHERE DK_Nazwa = 'dziesiec' AND DK_Stawka > ?",
                                   {db::Param::scaled(999, 2)});
    ASSERT_TRUE(n);
    EXPECT_EQ(db::value_integer(*n), 1);
}

// An upgrade turns a floating-point key column into a decimal one without losing a row,
// a value, a column the dictionary no longer names or a key, once.
TEST_P(DbTest, UpgradeConvertsAFloatingPointKeyColumn) {
    {
        auto& t = made_table<OldDecKeyRec>();
        ASSERT_FALSE(HasFailure());
        const std::tuple<int, double, const char*, int> rows[] = {
            {1, 23, "a", 5}, {1, 8, "b", 6}, {1, 0.05, "c", 7}, {2, 999.99, "d", 8}, {2, -5.5, "e", 9}};
        for (const auto& [g, r, n, old] : rows) {
            t.clear();
            t.rec = OldDecKeyRec{g, r, n, old};
            ASSERT_TRUE(t.add()) << db::FILEERROR();
        }
        t.close();
    }
    std::vector<const db::TableDef*> defs{&DecKeyRec::def()};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> log;
        auto& t = made_table<DecKeyRec>(&log);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(log, run == 0 ? std::vector<std::string>{"converted column YEB.TestDecKey.DK_Stawka"}
                                : std::vector<std::string>{});
        EXPECT_TRUE(db::check_schema(*db::thread_connection(), defs).empty());
        EXPECT_EQ(walk(t, 0), (std::vector<std::string>{"1:0.05:c", "1:8.00:b", "1:23.00:a", "2:-5.50:e", "2:999.99:d"}));
        EXPECT_EQ(walk(t, 1), (std::vector<std::string>{"2:-5.50:e", "1:0.05:c", "1:8.00:b", "1:23.00:a", "2:999.99:d"}));
        t.close();
        const auto sum = db::query_value("SELECT SUM(DK_Stare) FROM YEB.TestDecKey");
        ASSERT_TRUE(sum);
        EXPECT_EQ(db::value_integer(*sum), 35);
    }
    // The key still refuses a second row of the same group and rate.
    auto& t = made_table<DecKeyRec>();
    t.clear();
    t.rec.DK_Grupa = 1;
    t.rec.DK_Stawka = *yeb::num::Decimal::parse("8");
    EXPECT_FALSE(t.add());
    t.close();
}

TEST_P(DbTest, DictionarySchemaCreatesUpgradesAndChecks) {
    auto& c = *db::thread_connection();
    db::DriverError e;
    std::vector<std::string> log;
    ASSERT_TRUE(db::upgrade_schema(c, yeb::dict::all_tables(), &log, &e)) << e.message;
    EXPECT_EQ(log.size(), yeb::dict::all_tables().size() + 0u);
    EXPECT_TRUE(db::check_schema(c, yeb::dict::all_tables()).empty());
    ASSERT_EQ(db::EXECSQL("ALTER TABLE YEB.Sesje DROP COLUMN SES_CentrumId"), 0) << db::FILEERROR();
    EXPECT_EQ(db::check_schema(c, yeb::dict::all_tables()).size(), 1u);
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Sesje (SES_SesjaID, SES_Modul) VALUES (?, ?)", {1, "Handel"}), 0);
    auto& s = db::thread_table<yeb::dict::SesjeRec>();
    log.clear();
    ASSERT_TRUE(db::upgrade_schema(c, yeb::dict::all_tables(), &log, &e)) << e.message;
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(db::check_schema(c, yeb::dict::all_tables()).empty());
    ASSERT_TRUE(s.open());
    s.rec.SES_SesjaID = 1;
    ASSERT_TRUE(s.get(0));
    EXPECT_EQ(s.rec.SES_Modul, "Handel");
}

// Opening the main connection again (a start does it three times over) keeps the open one
// where it serves the new open: on SQLite whatever application name or isolation is asked,
// also after a disconnect, but never on a file that was replaced meanwhile; on PostgreSQL
// only an open that asks the same. Another busy timeout always connects anew.
TEST_P(DbTest, OpeningTheMainConnectionAgainKeepsItWhereItServes) {
    const bool sqlite = GetParam() == db::Engine::sqlite;
    struct Case {
        const char* what;
        bool disconnect, replace_file;
        db::OpenOptions opt;
        bool kept_on_sqlite, kept_on_postgres;
    };
    db::OpenOptions named, uncommitted, patient;
    named.application_name = "yeb:2:17";
    uncommitted.read_uncommitted = true;
    patient.busy_timeout_ms = 20000;
    const Case cases[] = {
        {"the same options", false, false, {}, true, true},
        {"another application name", false, false, named, true, false},
        {"read-uncommitted asked for", false, false, uncommitted, true, false},
        {"another busy timeout", false, false, patient, false, false},
        {"after a disconnect", true, false, {}, true, false},
        {"after a disconnect and the file replaced", true, true, {}, false, false},
    };
    const std::string copy = scratch_.path() + ".copy";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.replace_file && !sqlite) continue;
        ASSERT_TRUE(db::open_main(source_)) << db::FILEERROR();
        auto& t = open_table();
        if (c.replace_file) {
            fs::remove(copy);
            ASSERT_EQ(db::EXECSQL("VACUUM YEB INTO '" + copy + "'"), 0) << db::FILEERROR();
            add(t, 900, "only in the file replaced");
            // Nothing left in the journal beside the file, that the new one would read.
            ASSERT_EQ(db::EXECSQL("PRAGMA YEB.wal_checkpoint(TRUNCATE)"), 0) << db::FILEERROR();
        }
        const std::int64_t before = db::thread_connection()->connection_id();
        if (c.disconnect) db::disconnect_thread();
        if (c.replace_file) fs::rename(copy, scratch_.path());
        ASSERT_TRUE(db::open_main(source_, c.opt)) << db::FILEERROR();
        ASSERT_NE(db::thread_connection(), nullptr);
        EXPECT_EQ(db::thread_connection()->connection_id() == before, sqlite ? c.kept_on_sqlite : c.kept_on_postgres);
        std::int32_t n = -1;
        ASSERT_EQ(db::EXECSQL_LONG("SELECT COUNT(*) FROM YEB.TestT WHERE T_Id = 900", n), 0) << db::FILEERROR();
        EXPECT_EQ(n, 0);
        // A table open on the connection before is opened again, on what is there now.
        ASSERT_EQ(db::QZCHECKOPEN("", t, &db::use_counter<Rec>()), 0) << db::FILEERROR();
        t.rec.T_Id = 900;
        EXPECT_FALSE(t.get(0));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DbTest, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& i) { return i.param == db::Engine::sqlite ? "SQLite" : "PostgreSQL"; });

TEST(DbFiles, MissingOrBrokenFilesGiveAClearError) {
    std::string dir = tmp_dir();
    EXPECT_FALSE(db::open_thread("sqlite:" + dir + "/no-such.yeb"));
    EXPECT_EQ(db::FILEERRORCODE(), "08001");
    std::string junk = dir + "/junk.yeb";
    std::ofstream(junk) << std::string(4096, 'x');
    EXPECT_FALSE(db::open_thread("sqlite:" + junk));
    EXPECT_EQ(db::FILEERRORCODE(), "08001");
    EXPECT_FALSE(db::open_thread("mysql://x"));
    fs::remove(junk);
    // Files that hold no company database are refused before anything is written to them.
    const std::string empty = dir + "/empty.yeb", text = dir + "/text.yeb";
    std::ofstream(empty).flush();
    std::ofstream(text) << "SQLite format 3";
    for (const std::string& f : {empty, text}) {
        SCOPED_TRACE(f);
        const auto size = fs::file_size(f);
        EXPECT_FALSE(db::open_thread("sqlite:" + f));
        EXPECT_EQ(db::FILEERRORCODE(), "08001");
        EXPECT_EQ(fs::file_size(f), size);
        EXPECT_FALSE(fs::exists(f + "-wal"));
        fs::remove(f);
    }
    db::Table<Rec> t;
    EXPECT_FALSE(t.open());
    EXPECT_EQ(db::ERRORCODE(), db::kErrNotOpen);
}

// Opening one more connection to a file must leave the locks this process's connections
// hold on it: were they dropped, another process would take the file for unused, delete
// its write-ahead log, and what this process commits after would be lost.
TEST(DbFiles, AnotherConnectionKeepsTheLocksOfTheFirst) {
    const std::string f = tmp_dir() + "/locks_" + std::to_string(getpid()) + ".yeb";
    fs::remove(f);
    db::Source src;
    ASSERT_TRUE(db::parse_source("sqlite:" + f, src));
    db::OpenOptions create;
    create.create = true;
    db::DriverError e;
    auto a = db::Connection::open(src, create, &e);
    ASSERT_TRUE(a) << e.message;
    ASSERT_TRUE(a->exec_script("CREATE TABLE YEB.T (n INTEGER); INSERT INTO YEB.T VALUES (1)"));
    // Whether another process sees a lock held on the file's lock bytes (a write lock over
    // them would conflict with any reader's).
    auto locked_from_outside = [&] {
        const pid_t child = fork();
        if (child == 0) {
            const int fd = ::open(f.c_str(), O_RDONLY);
            struct flock l {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            l.l_start = 0x40000000;  // the range SQLite locks, past the data of any small file
            l.l_len = 512;
            _exit(fd >= 0 && fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(locked_from_outside());
    auto b = db::Connection::open(src, db::OpenOptions{}, &e);
    ASSERT_TRUE(b) << e.message;
    EXPECT_TRUE(locked_from_outside());
    b.reset();
    EXPECT_TRUE(locked_from_outside());
    a.reset();
    fs::remove(f);
    fs::remove(f + "-wal");
    fs::remove(f + "-shm");
}

// Every failed connection is recorded for the administrator with where it led and why, and
// never with its password, however the source spells it.
TEST(DbFiles, FailedConnectionsAreRecordedWithoutTheirPassword) {
    std::string dir = tmp_dir() + "/conn-log-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const char* home = std::getenv("YEB_HOME");
    const std::string old_home = home ? home : "";
    setenv("YEB_HOME", dir.c_str(), 1);
    struct Case {
        std::string source;
        std::vector<std::string> said;  // in the source's line, in this order
    };
    const std::vector<Case> cases = {
        {"sqlite:" + dir + "/no/such/folder.yeb", {"cannot connect to sqlite:" + dir + "/no/such/folder.yeb: "}},
        {"postgresql://ala:Tajne%21Haslo@/firma?host=" + dir + "/no-socket",
         {"cannot connect to dbname=firma host=" + dir + "/no-socket user=ala: ", "No such file"}},
        {"postgresql:///firma?host=" + dir + "/no-socket&password=Tajne!Haslo&port=5999", {"port=5999", "5999"}},
        {"postgresql://ala:Tajne!Haslo@/firma?host=%ZZTajne!Haslo", {"cannot connect to a PostgreSQL source that cannot be read"}},
    };
    for (const auto& c : cases) EXPECT_FALSE(db::open_thread(c.source)) << c.source;
    setenv("YEB_HOME", old_home.c_str(), 1);
    std::ifstream in(dir + "/system.log");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NE(lines[i].find(" 3 operator ?: "), std::string::npos);
        std::size_t at = 0;
        for (const auto& part : cases[i].said) {
            at = lines[i].find(part, at);
            EXPECT_NE(at, std::string::npos) << part;
        }
        EXPECT_EQ(lines[i].find("Tajne"), std::string::npos);
    }
    fs::remove_all(dir);
}

}  // namespace

// The pools' promise: in every scope, every number up to the highest header is held by
// exactly one header or lies in exactly one free row, and no free row reaches above the
// highest header. Checked after fixed cases, random sequences on one connection, and many
// connections at once (also with workers killed mid-way).
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "platform/dictionary/trade_tables.hpp"
#include "platform/text/polish.hpp"
#include "procs/numbering/tests/pool_invariant.hpp"
#include "procs/numbering/tests/wol_fixture.hpp"

namespace yeb::numbering::testing {
namespace {

namespace W = WOL2;
using V = std::vector<std::string>;

// Every broken promise of the trade pools, as readable lines; empty when all hold.
V violations() { return pool_violations<TraNagRec>(); }

class WolInvariant : public WolDb {};

// Connection settings a worker of another thread or process needs.
void become_worker() {
    register_header_table("TraNag", &tranag);
    register_header_table("MagNag", &magnag);
    rt::QZAPIACTIVE = 1;
    shared::Grupa_konfiguracji::update([](auto& g) {
        g.FirmaId = kFirma;
        g.WolneNumeryKlienta = 1;
        g.SchematNumeracji = "NNN/MMR";
    });
    shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 0;
}


// Positions the trade buffer on the header holding `numer` of `seria`.
bool position_on(LONG numer, const char* seria = "FA") {
    auto& t = db::thread_table<TraNagRec>();
    t.rec = {};
    t.rec.TrN_TrNTyp = 1;
    t.rec.TrN_TrNRok = 2024;
    t.rec.TrN_TrNMiesiac = 3;
    t.rec.TrN_TrNSeria = seria;
    t.rec.TrN_TrNNumer = numer;
    t.rec.TrN_TrNLp = 127;
    return t.get(1);
}

LONG march(int d) { return time::day_number(2024, 3, d); }

// Fixed cases that once lost numbers or put them in two rows: headers (number@day), free
// rows (od..do[day..day]), one operation, and the pool it must leave.
TEST_P(WolInvariant, FixedCases) {
    struct Row { LONG od, numer_do; int d1, d2; };
    struct Case {
        const char* name;
        std::vector<std::pair<LONG, int>> headers;
        std::vector<Row> rows;
        std::function<LONG()> op;
        V after;
        bool consistent = true;  // the pool before holds the promise (else only no loss counts)
    };
    auto zmien_date = [](LONG n, int stary, int nowy) {
        return [=] {
            auto& t = db::thread_table<TraNagRec>();
            if (!position_on(n)) return LONG(-100);
            t.rec.TrN_Data = march(nowy);
            return W::ZmienDate(kFirma, 1, "FA", march(stary), march(nowy), n, 0, 0);
        };
    };
    auto zmien_numer = [](LONG n, LONG nowy, int dzien) {
        return [=] {
            auto& t = db::thread_table<TraNagRec>();
            if (!position_on(n)) return LONG(-100);
            t.rec.TrN_TrNNumer = nowy;
            return W::ZmienNumer(kFirma, 1, "FA", march(dzien), n, nowy, 0, 0);
        };
    };
    const Case cases[] = {
        {"a moved date keeps the unrelated row above the gap",
         {{4, 3}, {7, 7}, {8, 14}, {10, 20}},
         {{1, 3, 1, 3}, {5, 6, 3, 7}, {9, 9, 14, 20}},
         zmien_date(7, 7, 11),
         {"1..3 1..3", "5..6 3..11", "9..9 14..20"}},
        {"a typed number below keeps the rows between",
         {{1, 1}, {5, 10}, {8, 12}, {9, 3}, {10, 15}},
         {{2, 4, 1, 10}, {6, 7, 10, 12}},
         zmien_numer(9, 3, 3),
         {"2..2 1..3", "4..4 3..10", "6..7 10..12", "9..9 12..15"}},
        {"a number returned between two rows makes one row of them",
         {{4, 12}, {6, 23}, {7, 28}},
         {{1, 3, 1, 12}, {5, 5, 12, 23}},
         zmien_numer(4, 1, 12),
         {"2..5 12..23"}},
        {"taking a number from overlapping rows loses nothing",
         {{1, 1}, {20, 20}},
         {{2, 19, 1, 20}, {3, 5, 1, 20}},
         [] { return W::UsunZWolnych(kFirma, 1, "FA", march(5), 3, 0, 0); },
         {"2..2 1..5", "4..19 5..20"},
         false},
        {"a removal split whose parts exist as other rows keeps both",
         {{1, 1}, {20, 20}},
         {{2, 19, 1, 20}, {5, 9, 2, 20}, {11, 15, 3, 20}},
         [] { return W::UsunZWolnych(kFirma, 1, "FA", march(5), 10, 0, 0); },
         {"2..9 1..5", "5..9 2..20", "11..15 3..20", "11..19 5..20"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Wolne"), 0);
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.TraNag"), 0);
        for (auto [n, d] : c.headers) add_tranag(n, d);
        for (const Row& r : c.rows) add_wolne(r.od, r.numer_do, march(r.d1), march(r.d2));
        EXPECT_EQ(c.op(), 0);
        EXPECT_EQ(wolne(), c.after);
        if (c.consistent) {
            EXPECT_EQ(violations(), V{});
        }
        EXPECT_FALSE(db::transactions().active());
    }
}

// A stale row (its numbers taken by headers written past the pool) is never proposed, with
// the thread flag or without; the next fitting number or the highest plus one is.
TEST_P(WolInvariant, StaleRowIsNeverProposed) {
    for (LONG n : {1, 2, 3, 4}) add_tranag(n, static_cast<int>(n));
    add_wolne(2, 3, march(1), march(4));
    auto& t = db::thread_table<TraNagRec>();
    for (BYTE flag : {BYTE(0), BYTE(1)}) {
        shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = flag;
        trade_header(3);
        EXPECT_EQ(W::Autonumeruj(1, std::nullopt), 0) << int(flag);
        EXPECT_EQ(t.rec.TrN_TrNNumer, 5 + flag);
    }
}

// A renumbering whose proposal gives nothing writes nothing.
TEST_P(WolInvariant, NoNumberIsNeverWritten) {
    add_tranag(1, 1);
    auto& t = db::thread_table<TraNagRec>();
    ASSERT_TRUE(position_on(1));
    t.rec.TrN_TrNSeria = "FB";
    frame::refuse("WOL::ProponujNumer", true);
    EXPECT_EQ(W::ZmienSerie(kFirma, 1, "FA", "FB", march(1), 1, 0, 0), 3);
    frame::clear_refusals();
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag WHERE TrN_TrNNumer=0"), 0);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag WHERE TrN_TrNSeria='FA'"), 1);
    ASSERT_FALSE(msg::api_messages().empty());
    EXPECT_EQ(msg::api_messages().back().number, 1002u);
}

// A header table that no module registered is an error, not a silent "done".
TEST_P(WolInvariant, UnknownHeaderTableIsAnError) {
    // ImpNag: neither a module's buffer nor the dictionary's table can be reached.
    ASSERT_EQ(db::EXECSQL("DROP TABLE YEB.ImpNag"), 0);
    db::thread_table<dict::ImpNagRec>().close();
    EXPECT_EQ(W::Autonumeruj(16, std::nullopt), 2);
    EXPECT_EQ(W::NumerDoWolnych(kFirma, 16, "FA", march(1), 1, 0, 0, 0), 4);
    ASSERT_FALSE(msg::api_messages().empty());
    EXPECT_EQ(msg::api_messages().back().number, 36u);
}

// Two connections changing one scope at once: A's change is made but not committed when
// B starts; B waits for the scope until A commits, so B reads the pool as A left it.
TEST_P(WolInvariant, TwoConnectionsInterleaved) {
    struct Case {
        const char* name;
        std::vector<LONG> headers;  // dated by their number
        std::vector<std::pair<LONG, LONG>> rows;  // od..do, windows 1..31 March
        std::function<void()> a, b;
        V after;
    };
    auto new_header = [](int dzien, LONG numer = 0) { trade_header(dzien, numer); };
    auto write_and_take = [new_header](LONG n) {
        return [=] {
            new_header(static_cast<int>(n), n);
            auto& t = db::thread_table<TraNagRec>();
            ASSERT_TRUE(t.open());
            ASSERT_TRUE(t.add_identity()) << db::FILEERROR();
            EXPECT_EQ(W::UsunZWolnych(kFirma, 1, "FA", march(static_cast<int>(n)), n, 0, 0), 0);
        };
    };
    const Case cases[] = {
        {"the highest header goes while another is numbered",
         {1, 2, 3, 4, 5, 6, 7, 8, 10},
         {{9, 9}},
         [] {
             ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.TraNag WHERE TrN_TrNNumer=10"), 0);
             EXPECT_EQ(W::NumerDoWolnych(kFirma, 1, "FA", march(10), 10, 0, 0, 0), 0);
         },
         [new_header] {
             new_header(20);
             EXPECT_EQ(W::Autonumeruj(1, std::nullopt), 0);
             EXPECT_EQ(db::thread_table<TraNagRec>().rec.TrN_TrNNumer, 9);
         },
         {}},
        {"two numbers taken from one row",
         {1, 2, 3, 4, 10},
         {{5, 9}},
         write_and_take(9),
         write_and_take(7),
         {"5..6 1..7", "8..8 7..9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.Wolne"), 0);
        ASSERT_EQ(db::EXECSQL("DELETE FROM YEB.TraNag"), 0);
        for (LONG n : c.headers) add_tranag(n, static_cast<int>(n));
        for (auto [od, numer_do] : c.rows) add_wolne(od, numer_do, march(1), march(31));
        ASSERT_TRUE(db::transactions().start("A"));
        c.a();
        std::thread b([&] {
            ASSERT_TRUE(db::open_thread(source_)) << db::FILEERROR();
            become_worker();
            if (db::transactions().start("B")) {
                c.b();
                EXPECT_TRUE(db::transactions().commit());
            }
            db::close_thread();
        });
        if (pg()) {
            for (int i = 0; i < 500 && sql_int("SELECT COUNT(*) FROM pg_locks WHERE NOT granted") == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(db::transactions().commit());
        b.join();
        EXPECT_EQ(wolne(), c.after);
        EXPECT_EQ(violations(), V{});
    }
}

// A refused insert inside the caller's transaction offers the retry; Retry numbers the
// header again in the same transaction, which the caller then still commits.
TEST_P(WolInvariant, RetryAfterARefusedInsertStaysInTheCallersTransaction) {
    add_tranag(2, 2);
    add_wolne(1, 1, march(1), march(2));
    const std::string refuse =
        pg() ? "CREATE OR REPLACE FUNCTION yeb.jeden() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN IF NEW.TrN_TrNNumer = 1 THEN RAISE EXCEPTION 'numer zajety'; END IF; RETURN NEW; END $$;"
               "CREATE TRIGGER jeden BEFORE INSERT ON yeb.TraNag FOR EACH ROW EXECUTE FUNCTION yeb.jeden();"
             : "CREATE TRIGGER YEB.jeden BEFORE INSERT ON TraNag WHEN NEW.TrN_TrNNumer = 1 "
               "BEGIN SELECT RAISE(ABORT, 'numer zajety'); END;";
    ASSERT_TRUE(db::thread_connection()->exec_script(refuse));
    rt::QZAPIACTIVE = 0;
    auto presenter = std::make_shared<msg::ScriptedPresenter>();
    presenter->answer(25, 16, true);
    msg::set_presenter(presenter);
    ASSERT_TRUE(db::transactions().start("wywolujacy"));
    auto& t = db::thread_table<TraNagRec>();
    trade_header(1);
    EXPECT_EQ(W::Autonumeruj(1, std::nullopt), 0);
    msg::set_presenter(nullptr);
    rt::QZAPIACTIVE = 1;
    EXPECT_EQ(t.rec.TrN_TrNNumer, 3);
    ASSERT_TRUE(db::transactions().active());
    EXPECT_TRUE(db::transactions().commit());
    ASSERT_EQ(presenter->shown().size(), 1u);
    EXPECT_EQ(presenter->shown()[0].number, 25u);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.TraNag"), 2);
}

// Many connections numbering new headers of one scope at once: none is refused, none is
// given a number twice.
TEST_P(WolInvariant, ParallelNumberingOfOneScopeRefusesNone) {
    constexpr int kWorkers = 16, kEach = 12;
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < kWorkers; ++k)
        threads.emplace_back([&] {
            ASSERT_TRUE(db::open_thread(source_)) << db::FILEERROR();
            become_worker();
            for (int i = 0; i < kEach; ++i) {
                trade_header(5);
                if (W::Autonumeruj(1, std::nullopt) != 0) ++refused;
            }
            db::close_thread();
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(sql_int("SELECT COUNT(DISTINCT TrN_TrNNumer) FROM YEB.TraNag"), kWorkers * kEach);
    EXPECT_EQ(sql_int("SELECT MAX(TrN_TrNNumer) FROM YEB.TraNag"), kWorkers * kEach);
}

// The older return: its own scope (the month column 1 for trade kinds, no warehouse), the
// gap between the neighbouring trade headers of the company.
TEST_P(WolInvariant, OlderReturnRecordsTheGapInItsOwnScope) {
    for (LONG n : {1, 2, 4}) add_tranag(n, static_cast<int>(n) * 2);
    EXPECT_EQ(W::NumerDoWolnych_Old(kFirma, 1, "fa", march(6), 3, 0, 0, 0), 0);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Wolne WHERE WOL_Miesiac=1 AND WOL_NumerOd=3 AND WOL_NumerDo=3 AND "
                      "WOL_DataOd=? AND WOL_DataDo=?",
                      {march(4), march(8)}),
              1);
    // Again: the same gap, still one row.
    EXPECT_EQ(W::NumerDoWolnych_Old(kFirma, 1, "FA", march(6), 3, 0, 0, 0), 0);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Wolne"), 1);
    // A kind without a header table: the number alone, on its own day.
    EXPECT_EQ(W::NumerDoWolnych_Old(kFirma, 784, "FA", march(6), 9, 0, 0, 0), 0);
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM YEB.Wolne WHERE WOL_Typ=784 AND WOL_NumerOd=9 AND WOL_DataOd=?",
                      {march(6)}),
              1);
}

// ---------------------------------------------------------------------------------------
// Random operations, each in a caller's transaction that is committed or rolled back.

struct Worker {
    std::mt19937 rng;
    std::string tag;  // the headers this worker owns (TrN_Opis)
    int done = 0, refused = 0;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    const char* seria() { return pick(0, 3) == 0 ? "FB" : "FA"; }

    // One of its own headers, positioned; false when it has none.
    bool own_header(LONG& numer, std::string& seria_out, LONG& data) {
        auto v = db::query_value("SELECT COUNT(*) FROM YEB.TraNag WHERE TrN_Opis=?", {tag});
        const long long n = v ? db::value_integer(*v) : 0;
        if (n == 0) return false;
        const int k = pick(0, static_cast<int>(n - 1));
        auto& t = db::thread_table<TraNagRec>();
        db::View<TraNagRec> view(t, 0);
        if (!view.set_filter("TrN_Opis=?", {db::Value(tag)}) || !view.open()) return false;
        for (int i = 0; i <= k; ++i)
            if (!view.next()) return false;
        view.close();
        numer = t.rec.TrN_TrNNumer;
        seria_out = t.rec.TrN_TrNSeria;
        data = t.rec.TrN_Data;
        return t.get(0);
    }

    void step() {
        auto& tm = db::transactions();
        const bool caller = pick(0, 2) != 0;
        if (caller && !tm.start("wywolujacy")) return;
        const LONG r = one_op();
        if (caller && tm.active()) {
            if (r == 0 && pick(0, 4) != 0) tm.commit();
            else tm.rollback();
        }
        r == 0 ? ++done : ++refused;
    }

    LONG one_op() {
        auto& t = db::thread_table<TraNagRec>();
        LONG numer = 0, data = 0;
        std::string s;
        switch (pick(0, 5)) {
            case 0:
            case 1: {
                trade_header(pick(1, 28), 0, seria());
                t.rec.TrN_Opis = tag;
                return W::Autonumeruj(1, std::nullopt);
            }
            case 2: {  // a deleted header gives its number back in the same transaction
                if (!own_header(numer, s, data)) return 1;
                auto& tm = db::transactions();
                if (!tm.start("usun")) return 1;
                const LONG flaga = pick(0, 1);
                LONG r = 0;
                if (flaga != 0) r = W::NumerDoWolnych(kFirma, 1, s, data, numer, 0, 0, 1);
                if (r == 0 && tm.active() && !t.erase()) r = 1;
                if (r == 0 && flaga == 0) r = W::NumerDoWolnych(kFirma, 1, s, data, numer, 0, 0, 0);
                if (r == 0 && tm.active()) return tm.commit() ? 0 : 1;
                if (tm.active()) tm.rollback();
                return 1;
            }
            case 3: {
                if (!own_header(numer, s, data)) return 1;
                const LONG nowa = march(pick(1, 28));
                t.rec.TrN_Data = nowa;
                return W::ZmienDate(kFirma, 1, s, data, nowa, numer, 0, 0);
            }
            case 4: {
                if (!own_header(numer, s, data)) return 1;
                auto top = db::query_value("SELECT MAX(TrN_TrNNumer) FROM YEB.TraNag WHERE TrN_TrNSeria=?", {s});
                const LONG nowy = pick(1, static_cast<int>((top ? db::value_integer(*top) : 0) + 3));
                if (nowy == numer) return 1;
                t.rec.TrN_TrNNumer = nowy;
                return W::ZmienNumer(kFirma, 1, s, data, numer, nowy, 0, 0);
            }
            default: {
                if (!own_header(numer, s, data)) return 1;
                const std::string nowa = s == "FA" ? "FB" : "FA";
                t.rec.TrN_TrNSeria = nowa;
                return W::ZmienSerie(kFirma, 1, s, nowa, data, numer, 0, 0);
            }
        }
    }
};

TEST_P(WolInvariant, RandomSequencesKeepThePromise) {
    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    Worker w{std::mt19937(seed), "w0"};
    for (int i = 0; i < 300; ++i) {
        w.step();
        if (i % 25 == 0 || i == 299) {
            const V v = violations();
            ASSERT_EQ(v, V{}) << "seed " << seed << " after step " << i;
        }
    }
    EXPECT_GT(w.done, 100);
}

int stress_steps() {
    const char* e = std::getenv("YEB_WOL_STRESS_STEPS");
    return e != nullptr ? std::max(1, std::atoi(e)) : 60;
}

TEST_P(WolInvariant, ManyConnectionsKeepThePromise) {
    constexpr int kWorkers = 12;
    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    const int steps = stress_steps();
    std::vector<std::thread> threads;
    std::atomic<int> done{0}, refused{0};
    for (int k = 0; k < kWorkers; ++k)
        threads.emplace_back([&, k] {
            ASSERT_TRUE(db::open_thread(source_)) << db::FILEERROR();
            become_worker();
            Worker w{std::mt19937(seed + static_cast<unsigned>(k)), "w" + std::to_string(k)};
            for (int i = 0; i < steps; ++i) w.step();
            done += w.done;
            refused += w.refused;
            db::transactions().rollback();
            db::close_thread();
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(violations(), V{}) << "seed " << seed;
    EXPECT_GT(done.load(), kWorkers * steps / 4) << refused.load() << " refused";
    // No two headers share a number (the unique key guarantees it; the count shows the
    // numbering gave every saved header a number of its own).
    EXPECT_EQ(sql_int("SELECT COUNT(*) FROM (SELECT TrN_TrNSeria, TrN_TrNNumer FROM YEB.TraNag GROUP BY "
                      "TrN_TrNSeria, TrN_TrNNumer HAVING COUNT(*) > 1) d"),
              0);
}

// Workers in processes of their own, killed at a random moment: what they had not
// committed is gone, and what they had keeps the promise.
TEST_P(WolInvariant, KilledWorkersKeepThePromise) {
    constexpr int kWorkers = 6;
    std::mt19937 rng(std::random_device{}());
    std::vector<pid_t> pids;
    for (int k = 0; k < kWorkers; ++k) {
        std::string filter = "--gtest_filter=WolWorker.RunsUntilKilled";
        std::string tag = "YEB_WOL_WORKER=" + source_ + "|k" + std::to_string(k) + "|" + std::to_string(rng());
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            putenv(tag.data());
            execl("/proc/self/exe", "worker", filter.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
            _exit(127);
        }
        pids.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(800, 2000)(rng)));
    for (pid_t p : pids) kill(p, SIGKILL);
    for (pid_t p : pids) {
        int status = 0;
        waitpid(p, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    }
    if (pg())  // the server ends the killed sessions and their transactions
        for (int i = 0; i < 500 && sql_int("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() "
                                           "AND pid<>pg_backend_pid()") > 0;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(violations(), V{});
    EXPECT_GT(sql_int("SELECT COUNT(*) FROM YEB.TraNag"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, WolInvariant, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         engine_name);

// The body of a killed worker process (skipped unless started by the test above).
TEST(WolWorker, RunsUntilKilled) {
    const char* e = std::getenv("YEB_WOL_WORKER");
    if (e == nullptr) GTEST_SKIP() << "started only as a worker process";
    std::string spec(e);
    const auto a = spec.find('|'), b = spec.find('|', a + 1);
    const std::string source = spec.substr(0, a);
    ASSERT_TRUE(db::open_main(source)) << db::FILEERROR();
    become_worker();
    Worker w{std::mt19937(static_cast<unsigned>(std::stoul(spec.substr(b + 1)))), spec.substr(a + 1, b - a - 1)};
    for (int i = 0; i < 100000; ++i) w.step();
}

}  // namespace
}  // namespace yeb::numbering::testing

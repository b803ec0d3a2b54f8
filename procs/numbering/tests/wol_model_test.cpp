// Both free-number families on the dictionary's trade headers at once: random operations of
// either family (a number for a new header, a header deleted and its number given back, a
// changed date, number or series, callers' rollbacks, duplicates retried) from many
// connections, the pools' promise checked after every round; then workers in processes of
// their own, with in-edit markers on their headers, killed at random points: the promise
// still holds and the dead sessions' markers count as free.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/session_lock.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/company_db.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "procs/docdefs/in_edit_marker.hpp"
#include "procs/numbering/free_numbers.hpp"
#include "procs/numbering/tests/pool_invariant.hpp"
#include "shared/configuration_group.hpp"
#include "shared/tgid.hpp"

namespace yeb::numbering::testing {
namespace {

namespace W1 = WOL1;
namespace W2 = WOL2;
using dict::TraNagRec;
using V = std::vector<std::string>;
constexpr LONG kFirma = 7;
constexpr SHORT kKind = 2033;

LONG march(int d) {
    return time::day_number(2024, 3, d);
}

void configure(LONG session) {
    rt::QZAPIACTIVE = 1;
    shared::Grupa_konfiguracji::update([&](auto& g) {
        g.FirmaId = kFirma;
        g.WolneNumeryKlienta = 1;
        g.SchematNumeracji = "NNN/MMR";
        g.SesjaId = session;
    });
    shared::Grupa_KonfiguracjiThread::current().FlagaNumeracjiWatku = 0;
}

struct Worker {
    std::mt19937 rng;
    LONG tag;  // the headers this worker owns (TrN_FrsID)
    bool markers = false;
    int done = 0, refused = 0;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    std::string seria() { return pick(0, 3) == 0 ? "FB" : "FA"; }
    TraNagRec& t() { return db::thread_table<TraNagRec>().rec; }

    // The buffer as a new trade header of type 1, March 2024.
    void new_header(const std::string& s, int dzien) {
        t() = {};
        t().TrN_GIDTyp = kKind;
        t().TrN_GIDFirma = kFirma;
        t().TrN_TrNTyp = 1;
        t().TrN_TrNRok = 2024;
        t().TrN_TrNMiesiac = 3;
        t().TrN_TrNSeria = s;
        t().TrN_TrNLp = 127;
        t().TrN_Data = march(dzien);
        t().TrN_FrsID = tag;
    }
    static LONG top(const std::string& s) {
        auto v = db::query_value(
            "SELECT COALESCE(MAX(TrN_TrNNumer),0) FROM YEB.TraNag WHERE TrN_TrNSeria=?", {s});
        return v ? static_cast<LONG>(db::value_integer(*v)) : 0;
    }
    // One of its own headers in the buffer, positioned; false when it has none.
    bool own_header() {
        auto& tab = db::thread_table<TraNagRec>();
        auto v = db::query_value("SELECT COUNT(*) FROM YEB.TraNag WHERE TrN_FrsID=?", {tag});
        const long long n = v ? db::value_integer(*v) : 0;
        if (n == 0) return false;
        const int k = pick(0, static_cast<int>(n - 1));
        db::View<TraNagRec> view(tab, 0);
        if (!view.set_filter("TrN_FrsID=?", {db::Value(std::int64_t{tag})}) || !view.open())
            return false;
        for (int i = 0; i <= k; ++i)
            if (!view.next()) return false;
        view.close();
        return tab.get(0);
    }
    std::string gid() const {
        const auto& r = db::thread_table<TraNagRec>().rec;
        return shared::TGID{r.TrN_GIDTyp, r.TrN_GIDFirma, r.TrN_GIDNumer, 0}.to_string();
    }
    // Marks a header it has just made, now and then (and leaves some marked).
    void maybe_mark() {
        if (!markers || pick(0, 1) == 0) return;
        docdefs::USTAWAKTYWNY(kKind, 1, 0, gid(), nullptr);
    }

    void step() {
        auto& tm = db::transactions();
        const bool caller = pick(0, 2) != 0;
        if (caller && !tm.start("wywolujacy")) return;
        const LONG r = one_op();
        if (caller && tm.active()) {
            if (r == 0 && pick(0, 4) != 0)
                tm.commit();
            else
                tm.rollback();
        }
        // A renumbering of the older family may leave its transaction to the caller.
        while (tm.active()) r == 0 ? (void)tm.commit() : tm.rollback();
        r == 0 ? ++done : ++refused;
    }

    LONG one_op() {
        auto& tab = db::thread_table<TraNagRec>();
        auto& tm = db::transactions();
        switch (pick(0, 9)) {
            case 0:
            case 1: {  // the newer family numbers a new header (a duplicate is tried again)
                new_header(seria(), pick(1, 28));
                for (int tries = 0; tries < 3; ++tries) {
                    const LONG r = W2::Autonumeruj(1, std::nullopt);
                    if (r == 0) return maybe_mark(), 0;
                    if (r != 2 || tm.active()) return r;
                    t().TrN_TrNNumer = 0;
                }
                return 1;
            }
            case 2:
            case 3: {  // the older family proposes and takes a number, else the highest plus one
                const std::string s = seria();
                const int dzien = pick(1, 28);
                if (!tm.start("nowy")) return 1;
                LONG n = W1::ProponujNumer(1, s, march(dzien), std::nullopt);
                if (n != 0 && W1::PobierzNumer(1, s, march(dzien), n, 1, std::nullopt) != 0) n = 0;
                if (n == 0) n = top(s) + 1;
                new_header(s, dzien);
                t().TrN_TrNNumer = n;
                if (!tm.active() || !tab.add_identity()) {
                    if (tm.active()) tm.rollback();
                    return 1;
                }
                if (!tm.commit()) return 1;
                return maybe_mark(), 0;
            }
            case 4: {  // a header goes and gives its number back, by either family
                if (!own_header()) return 1;
                const TraNagRec h = t();
                if (!tm.start("usun")) return 1;
                LONG r = tab.erase() ? 0 : 1;
                if (r == 0) {
                    if (pick(0, 1) == 0)
                        r = W2::NumerDoWolnych(kFirma, 1, h.TrN_TrNSeria, h.TrN_Data,
                                               h.TrN_TrNNumer, 0, 0, 0);
                    else
                        W1::WycofajNumer(1, h.TrN_TrNSeria, h.TrN_Data, h.TrN_TrNNumer,
                                         std::nullopt);
                }
                if (r == 0 && tm.active()) return tm.commit() ? 0 : 1;
                if (tm.active()) tm.rollback();
                return 1;
            }
            case 5: {  // a new date within the month, by either family
                if (!own_header()) return 1;
                const LONG stara = t().TrN_Data, nowa = march(pick(1, 28)),
                           numer = t().TrN_TrNNumer;
                const std::string s = t().TrN_TrNSeria;
                t().TrN_Data = nowa;
                if (pick(0, 1) == 0) return W2::ZmienDate(kFirma, 1, s, stara, nowa, numer, 0, 0);
                return W1::ZmienDate(1, s, stara, nowa, numer, std::nullopt) == 0 ? 1 : 0;
            }
            case 6: {  // a new number, by either family
                if (!own_header()) return 1;
                const LONG numer = t().TrN_TrNNumer;
                const std::string s = t().TrN_TrNSeria;
                const LONG nowy = pick(0, static_cast<int>(top(s) + 3));
                if (nowy == numer) return 1;
                if (pick(0, 1) == 0) {
                    if (nowy == 0) return 1;
                    t().TrN_TrNNumer = nowy;
                    return W2::ZmienNumer(kFirma, 1, s, t().TrN_Data, numer, nowy, 0, 0);
                }
                return W1::ZmienNumer(1, s, t().TrN_Data, numer, nowy, SHORT(pick(0, 1)),
                                      std::nullopt);
            }
            case 7: {  // the newer family moves a header to the other series
                if (!own_header()) return 1;
                const std::string s = t().TrN_TrNSeria, nowa = s == "FA" ? "FB" : "FA";
                t().TrN_TrNSeria = nowa;
                return W2::ZmienSerie(kFirma, 1, s, nowa, t().TrN_Data, t().TrN_TrNNumer, 0, 0);
            }
            case 8: {  // the older one: the pools change, then the caller writes the header
                if (!own_header()) return 1;
                const std::string s = t().TrN_TrNSeria, nowa = s == "FA" ? "FB" : "FA";
                if (!tm.start("seria")) return 1;
                LONG n = W1::ZmienSerie(1, s, nowa, t().TrN_Data, t().TrN_TrNNumer, std::nullopt);
                if (n == 0) n = top(nowa) + 1;
                t().TrN_TrNSeria = nowa;
                t().TrN_TrNNumer = n;
                if (!tm.active() || !tab.put()) {
                    if (tm.active()) tm.rollback();
                    return 1;
                }
                return tm.commit() ? 0 : 1;
            }
            default: {  // a marker set or cleared
                if (!markers || !own_header()) return 1;
                return docdefs::USTAWAKTYWNY(kKind, pick(0, 1), 0, gid(), nullptr) ? 0 : 1;
            }
        }
    }
};

class WolModel : public db::testing::CompanyDb {
  protected:
    WolModel() : CompanyDb("wolmodel") {}
    void SetUp() override {
        CompanyDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(db::install_server_functions(*db::thread_connection()));
        register_header_table("TraNag", nullptr);  // the dictionary's buffer
        shared::Grupa_konfiguracji::reset();
        configure(1);
    }
    void TearDown() override {
        CompanyDb::TearDown();
        shared::Grupa_konfiguracji::reset();
    }
    static long long count(std::string_view sql) {
        auto v = db::query_value(sql);
        return v ? db::value_integer(*v) : -1;
    }
};

int rounds() {
    const char* e = std::getenv("YEB_WOL_MODEL_ROUNDS");
    return e != nullptr ? std::max(1, std::atoi(e)) : 5;
}

TEST_P(WolModel, BothFamiliesFromEightConnectionsKeepThePromise) {
    constexpr int kWorkers = 8, kSteps = 12;
    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    std::atomic<int> done{0}, refused{0};
    for (int round = 0; round < rounds(); ++round) {
        std::vector<std::thread> threads;
        for (int k = 0; k < kWorkers; ++k)
            threads.emplace_back([&, k] {
                ASSERT_TRUE(db::open_thread(source_)) << db::FILEERROR();
                configure(1);
                Worker w{std::mt19937(seed + static_cast<unsigned>(round * kWorkers + k)), k + 1};
                for (int i = 0; i < kSteps; ++i) w.step();
                done += w.done;
                refused += w.refused;
                db::transactions().rollback();
                db::close_thread();
            });
        for (auto& th : threads) th.join();
        ASSERT_EQ(pool_violations<TraNagRec>(), V{}) << "seed " << seed << " after round " << round;
    }
    EXPECT_GT(done.load(), rounds() * kWorkers * kSteps / 4) << refused.load() << " refused";
    EXPECT_GT(count("SELECT COUNT(*) FROM YEB.Wolne"), 0);  // numbers did come back to the pools
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM (SELECT TrN_TrNSeria, TrN_TrNNumer FROM YEB.TraNag GROUP BY "
              "TrN_TrNSeria, TrN_TrNNumer HAVING COUNT(*) > 1) d"),
        0);
}

std::string file_of(const std::string& dir, const char* what, int k) {
    return dir + "/" + what + std::to_string(k);
}

TEST_P(WolModel, KilledWorkersLeaveThePromiseAndFreeMarkers) {
    constexpr int kWorkers = 8;
    std::mt19937 rng(std::random_device{}());
    const std::string dir =
        std::filesystem::temp_directory_path() / ("yeb-model-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (int k = 0; k < kWorkers; ++k)
        ASSERT_EQ(
            db::EXECSQL(
                "INSERT INTO YEB.Sesje (SES_SesjaID, SES_Aktywna, SES_OpeIdent, SES_Komputer) "
                "VALUES (?,0,?,?)",
                {200 + k, "OP" + std::to_string(k), "KOMP" + std::to_string(k)}),
            0);
    std::vector<pid_t> pids;
    for (int k = 0; k < kWorkers; ++k) {
        std::string env = "YEB_WOL_MODEL_WORKER=" + source_ + "|" + dir + "|" + std::to_string(k) +
                          "|" + std::to_string(rng());
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            putenv(env.data());
            execl("/proc/self/exe", "worker", "--gtest_filter=WolModelWorker.RunsUntilKilled",
                  "--gtest_brief=1", static_cast<char*>(nullptr));
            _exit(127);
        }
        pids.push_back(pid);
    }
    // Each worker is killed once it has made a random number of steps of its own.
    for (int k = 0; k < kWorkers; ++k) {
        const int target = std::uniform_int_distribution<int>(3, 25)(rng);
        for (int i = 0; i < 20000; ++i) {
            std::ifstream in(file_of(dir, "steps", k));
            int n = 0;
            if (in >> n && n >= target) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(pids[k], SIGKILL);
    }
    for (pid_t p : pids) {
        int status = 0;
        waitpid(p, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
    }
    std::filesystem::remove_all(dir);
    if (pg())  // the server ends the killed sessions, their transactions and their locks
        for (int i = 0;
             i < 1000 &&
             count("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() "
                   "AND pid<>pg_backend_pid()") > 0;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pool_violations<TraNagRec>(), V{});
    EXPECT_GT(count("SELECT COUNT(*) FROM YEB.TraNag"), 0);
    // Every marker a killed session left is free: it tests free and is taken over.
    std::vector<LONG> marked;
    {
        auto& t = db::thread_table<TraNagRec>();
        ASSERT_TRUE(t.open());
        db::View<TraNagRec> v(t, 0);
        ASSERT_TRUE(v.set_filter("TrN_Aktywny<>0") && v.open());
        while (v.next()) marked.push_back(t.rec.TrN_GIDNumer);
    }
    EXPECT_FALSE(marked.empty());
    for (LONG id : marked) {
        const std::string g = shared::TGID{kKind, kFirma, id, 0}.to_string();
        EXPECT_EQ(docdefs::USTAWAKTYWNY(kKind, -1, 1, g, nullptr), 1) << id;
        EXPECT_EQ(docdefs::USTAWAKTYWNY(kKind, 1, 1, g, nullptr), 1) << id;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.TraNag WHERE TrN_Aktywny NOT IN (0, 1)"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, WolModel, db::testing::both_engines(), db::testing::engine_name);

// The body of a killed worker: its own session (row by the test, lock here), random steps
// of both families with markers, its step count written after every step.
TEST(WolModelWorker, RunsUntilKilled) {
    const char* e = std::getenv("YEB_WOL_MODEL_WORKER");
    if (e == nullptr) GTEST_SKIP() << "started only as a worker process";
    std::string spec(e);
    std::vector<std::string> part;
    for (std::size_t at = 0;;) {
        const auto bar = spec.find('|', at);
        part.push_back(spec.substr(at, bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    ASSERT_EQ(part.size(), 4u);
    const int k = std::stoi(part[2]);
    ASSERT_TRUE(db::open_main(part[0])) << db::FILEERROR();
    db::SessionLock lock;
    ASSERT_EQ(lock.try_lock(part[0], 200 + k), db::LockTake::taken);
    register_header_table("TraNag", nullptr);
    configure(200 + k);
    Worker w{std::mt19937(static_cast<unsigned>(std::stoul(part[3]))), 100 + k, true};
    for (int i = 1; i < 1000000; ++i) {
        w.step();
        std::ofstream(file_of(part[1], "steps", k) + ".tmp") << i;
        std::filesystem::rename(file_of(part[1], "steps", k) + ".tmp",
                                file_of(part[1], "steps", k));
    }
}

}  // namespace
}  // namespace yeb::numbering::testing

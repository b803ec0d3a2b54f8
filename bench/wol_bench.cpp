// Numbering throughput: new trade headers numbered and written (WOL::Autonumeruj) by 1, 4
// and 16 workers, all in one scope or each in a scope of its own, against a bare locked
// counter (UPDATE ... SET n = n + 1 RETURNING n, one transaction each) with as many workers
// on the same engine, the two raced in alternating order in each pair. "x_counter" is the
// numbering's throughput over the counter's (median and spread of the pairs); "duplicates"
// counts the numbers given twice (always 0). "FromGaps" takes one worker's numbers from a
// pool of 1,000 one-number gaps and checks that every one came from a gap. SQLite always;
// PostgreSQL when YEB_TEST_PG names a database in which the benchmark may create one of its
// own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/free_numbers.hpp"
#include "bench/paired.hpp"
#include "shared/configuration_group.hpp"

namespace db = yeb::db;
namespace dict = yeb::dict;

namespace {

constexpr int kOpsPerWorker = 40;

struct Counter {
    std::int32_t L_Id = 0;
    std::int32_t L_N = 0;
    static const db::TableDef& def() {
        static const db::TableDef d(
            "BenchLicznik", "L", {db::col<&Counter::L_Id>("L_Id"), db::col<&Counter::L_N>("L_N")},
            {db::Key{"Primary", {"L_Id"}, true}});
        return d;
    }
};

std::string g_pg_admin, g_pg_name;
std::map<std::string, std::string> g_source;   // engine -> source

void fail(const std::string& what) {
    std::fprintf(stderr, "wol_bench: %s: %s\n", what.c_str(), db::FILEERROR().c_str());
    std::exit(1);
}

void configure() {
    yeb::rt::QZAPIACTIVE = 1;
    yeb::shared::Grupa_konfiguracji::update([](auto& g) {
        g.FirmaId = 7;
        g.WolneNumeryKlienta = 1;
        g.SchematNumeracji = "NNN/MMR";
    });
}

void make(const std::string& source, bool create) {
    db::OpenOptions o;
    o.create = create;
    if (!db::open_main(source, o)) fail("cannot open " + source);
    std::vector<const db::TableDef*> defs(dict::all_tables().begin(), dict::all_tables().end());
    defs.push_back(&Counter::def());
    if (!db::upgrade_schema(*db::thread_connection(), defs, nullptr, nullptr)) fail("schema");
    if (!db::install_server_functions(*db::thread_connection())) fail("server functions");
    if (db::EXECSQL("INSERT INTO YEB.BenchLicznik (L_Id, L_N) VALUES (1, 0)") != 0) fail("counter");
}

// The source of an engine's database, made on first use; "" when it cannot be had.
std::string source_of(const std::string& engine) {
    if (auto it = g_source.find(engine); it != g_source.end()) return it->second;
    std::string s;
    if (engine == "SQLite") {
        s = "sqlite:" + (std::filesystem::temp_directory_path() /
                         ("yeb_wol_bench_" + std::to_string(getpid()) + ".yeb"))
                            .string();
        make(s, true);
    } else if (!g_pg_admin.empty()) {
        g_pg_name = "yeb_wol_bench_" + std::to_string(getpid());
        if (!db::open_main(g_pg_admin) || db::EXECSQL("CREATE DATABASE " + g_pg_name) != 0)
            fail("create database");
        const std::string& u = g_pg_admin;
        const auto slash = u.find('/', u.find("://") + 3);
        const auto q = u.find('?', slash);
        s = u.substr(0, slash + 1) + g_pg_name + (q == std::string::npos ? "" : u.substr(q));
        make(s, false);
    }
    return g_source[engine] = s;
}

// Runs `op` `ops` times on each of `workers` connections at once; the seconds from
// the moment all are ready to the moment the last is done, and the failed operations.
// Each worker runs `op` once before the start, untimed: a fresh connection's first
// statements are planned and its server process reads the catalogue, which is no part of
// the throughput raced for.
template <class Op>
std::pair<double, int> race(const std::string& source, int workers, Op op, int ops = kOpsPerWorker) {
    std::barrier start(workers + 1);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < workers; ++k)
        threads.emplace_back([&, k] {
            if (!db::open_thread(source)) fail("worker connection");
            configure();
            if (!op(k, ops)) ++failed;
            start.arrive_and_wait();
            for (int i = 0; i < ops; ++i)
                if (!op(k, i)) ++failed;
            db::close_thread();
        });
    start.arrive_and_wait();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto& t : threads) t.join();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
            failed.load()};
}

bool counter_step() {
    auto& tm = db::transactions();
    if (!tm.start("licznik")) return false;
    auto v =
        db::query_value("UPDATE YEB.BenchLicznik SET L_N = L_N + 1 WHERE L_Id = 1 RETURNING L_N");
    if (!v) {
        tm.rollback();
        return false;
    }
    return tm.commit();
}

bool number_in(const std::string& seria, int i) {
    auto& r = db::thread_table<dict::TraNagRec>().rec;
    r = {};
    r.TrN_GIDTyp = 2033;
    r.TrN_GIDFirma = 7;
    r.TrN_TrNTyp = 1;
    r.TrN_TrNRok = 2024;
    r.TrN_TrNMiesiac = 3;
    r.TrN_TrNSeria = seria;
    r.TrN_TrNLp = 127;
    r.TrN_Data = yeb::time::day_number(2024, 3, 1 + i % 28);
    return yeb::numbering::WOL2::Autonumeruj(1, std::nullopt) == 0;
}

bool number_step(int worker, bool own_scope, int i) {
    return number_in(own_scope ? "S" + std::to_string(worker) : std::string("FA"), i);
}

// A scope whose pool holds kGaps one-number gaps: every other header of 2 x kGaps numbered
// ones deleted and its number given back. Made once per engine.
constexpr int kGaps = 1000;
void make_gaps(const std::string& source) {
    if (!db::open_main(source)) fail("main connection");
    configure();
    for (int i = 0; i < 2 * kGaps; ++i)
        if (!number_in("GP", 0)) fail("numbering the gaps' headers");
    const std::int32_t data = yeb::time::day_number(2024, 3, 1);
    for (int n = 2; n <= 2 * kGaps; n += 2) {
        if (db::EXECSQL("DELETE FROM YEB.TraNag WHERE TrN_TrNSeria='GP' AND TrN_TrNNumer=?", {n}) != 0)
            fail("deleting a header");
        if (yeb::numbering::WOL2::NumerDoWolnych(7, 1, "GP", data, n, 0, 0, 0) != 0) fail("giving a number back");
    }
}

// One pair per iteration: a race of the counter and one of `subject` with as many workers,
// in alternating order. "x_counter" is the subject's throughput over the counter's (median
// and 10th/90th percentiles of the pairs).
template <class Subject>
void paired_races(benchmark::State& st, const std::string& source, int workers, Subject subject,
                  int ops = kOpsPerWorker) {
    std::vector<double> ratios;
    double seconds = 0;
    int failed = 0;
    for (auto _ : st) {
        const bool subject_first = ratios.size() % 2 == 0;
        double s[2] = {0, 0};
        for (int side = 0; side < 2; ++side) {
            const bool is_subject = (side == 0) == subject_first;
            auto [t, f] = is_subject ? race(source, workers, subject, ops)
                                     : race(source, workers, [](int, int) { return counter_step(); }, ops);
            s[is_subject ? 0 : 1] = t;
            failed += f;
        }
        st.SetIterationTime(s[0]);
        seconds += s[0];
        if (s[0] > 0) ratios.push_back(s[1] / s[0]);
    }
    const auto r = yeb::bench::summarise(std::move(ratios), 0, 0);
    st.counters["x_counter"] = r.median;
    st.counters["x_counter_p10"] = r.p10;
    st.counters["x_counter_p90"] = r.p90;
    st.counters["ops_per_s"] = static_cast<double>(st.iterations()) * workers * ops / seconds;
    st.counters["failed"] = failed;
}

void BM_NumberingFromGaps(benchmark::State& st, std::string engine) {
    const std::string source = source_of(engine);
    if (source.empty()) return st.SkipWithError("YEB_TEST_PG is not set");
    static std::map<std::string, bool> made;
    if (!made[engine]) make_gaps(source), made[engine] = true;
    paired_races(st, source, 1, [](int, int) { return number_in("GP", 0); }, kGaps / 10);
    // Every number taken came from a gap: none beyond the highest numbered at the start.
    if (!db::open_main(source)) fail("main connection");
    auto v = db::query_value("SELECT COUNT(*) FROM YEB.TraNag WHERE TrN_TrNSeria='GP' AND TrN_TrNNumer>?",
                             {2 * kGaps - 1});
    st.counters["past_the_gaps"] = v ? static_cast<double>(db::value_integer(*v)) : -1;
}

void BM_Numbering(benchmark::State& st, std::string engine) {
    const std::string source = source_of(engine);
    if (source.empty()) return st.SkipWithError("YEB_TEST_PG is not set");
    const int workers = static_cast<int>(st.range(0));
    const bool own_scope = st.range(1) != 0;
    // Races of one worker are made as long as the others, so that they outlast the noise.
    paired_races(st, source, workers, [&](int k, int i) { return number_step(k, own_scope, i); },
                 std::max(kOpsPerWorker, 320 / workers));
    if (!db::open_main(source)) fail("main connection");
    auto v = db::query_value(
        "SELECT COUNT(*) FROM (SELECT TrN_TrNSeria, TrN_TrNNumer FROM YEB.TraNag GROUP BY "
        "TrN_TrNSeria, TrN_TrNNumer HAVING COUNT(*) > 1) d");
    st.counters["duplicates"] = v ? static_cast<double>(db::value_integer(*v)) : -1;
}

void add(const std::string& engine) {
    auto* g = benchmark::RegisterBenchmark(("BM_NumberingFromGaps/" + engine).c_str(), BM_NumberingFromGaps, engine);
    g->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
    for (int workers : {1, 4, 16})
        for (int own : {0, 1}) {
            auto* n = benchmark::RegisterBenchmark(
                ("BM_Numbering/" + engine + (own ? "/ScopePerWorker" : "/OneScope")).c_str(), BM_Numbering, engine);
            n->Args({workers, own})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
        }
}

void drop_pg() {
    db::close_main();
    if (g_pg_name.empty()) return;
    if (db::open_main(g_pg_admin))
        db::EXECSQL("DROP DATABASE IF EXISTS " + g_pg_name + " WITH (FORCE)");
    db::close_main();
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* pg = std::getenv("YEB_TEST_PG")) g_pg_admin = pg;
    configure();
    add("SQLite");
    if (!g_pg_admin.empty()) add("PostgreSQL");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    drop_pg();
    if (auto it = g_source.find("SQLite"); it != g_source.end())
        std::filesystem::remove(it->second.substr(std::string("sqlite:").size()));
    return 0;
}

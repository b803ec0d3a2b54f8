// A configuration variable read from the caches against the same read through SQL each
// time (no caches built), on one SQLite company database in one run: each figure carries
// "x_sql", its time per read over the SQL read's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/dictionary/tables.hpp"
#include "procs/config/config_variables.hpp"

namespace db = yeb::db;
namespace cfg = yeb::config;

namespace {

constexpr int kVariables = 300;
std::string g_path;

void setup() {
    if (!g_path.empty()) return;
    g_path = (std::filesystem::temp_directory_path() / ("yeb_config_bench_" + std::to_string(getpid()) + ".yeb")).string();
    db::OpenOptions o;
    o.create = true;
    db::open_main("sqlite:" + g_path, o);
    db::upgrade_schema(*db::thread_connection(), yeb::dict::all_tables(), nullptr, nullptr);
    auto& tm = db::transactions();
    tm.start("fill");
    for (int i = 1; i <= kVariables; ++i)
        cfg::Pobierz_Zmienna_Konfig("", static_cast<yeb::SHORT>(i), 0, "wartość " + std::to_string(i), "opis");
    tm.commit();
}

yeb::SHORT number_at(int i) { return static_cast<yeb::SHORT>(1 + (i * 7919) % kVariables); }

double read_ns(int rounds) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) benchmark::DoNotOptimize(cfg::Pobierz_Zmienna_Konfig("", number_at(i), 0, "x", ""));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

// Nanoseconds per uncached read, measured once.
double sql_ns() {
    static const double ns = [] {
        setup();
        cfg::KONFIG_CACHE_RELEASE();
        read_ns(2000);  // warm the statements
        return read_ns(20000);
    }();
    return ns;
}

template <bool Cached>
void BM_Read(benchmark::State& state) {
    setup();
    const double base = sql_ns();
    if (Cached) cfg::Konfig_Cache_init();
    else cfg::KONFIG_CACHE_RELEASE();
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(cfg::Pobierz_Zmienna_Konfig("", number_at(i++), 0, "x", ""));
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    state.counters["x_sql"] = ns / base;
    cfg::KONFIG_CACHE_RELEASE();
}

void BM_ReadThroughSql(benchmark::State& state) { BM_Read<false>(state); }
void BM_ReadFromCache(benchmark::State& state) { BM_Read<true>(state); }

BENCHMARK(BM_ReadThroughSql);
BENCHMARK(BM_ReadFromCache);

struct Cleanup {
    ~Cleanup() {
        if (g_path.empty()) return;
        db::close_main();
        for (const char* x : {"", "-wal", "-shm"}) std::filesystem::remove(g_path + x);
    }
} g_cleanup;

}  // namespace

BENCHMARK_MAIN();

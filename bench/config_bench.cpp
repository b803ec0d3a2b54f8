// A configuration variable read from the caches against the same read through SQL each
// time (no caches built), on one SQLite company database in one run: "ratio" is the
// cached read's time over the SQL read's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/paired.hpp"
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

// Cached reads against reads through SQL (no caches built), in alternating blocks.
void BM_CachedOverSql(benchmark::State& state) {
    setup();
    cfg::KONFIG_CACHE_RELEASE();
    for (int i = 0; i < 2000; ++i) cfg::Pobierz_Zmienna_Konfig("", number_at(i), 0, "x", "");  // warm the statements
    const auto read = [](int i) { benchmark::DoNotOptimize(cfg::Pobierz_Zmienna_Konfig("", number_at(i), 0, "x", "")); };
    yeb::bench::paired(state, 2000, read, read, [] { cfg::Konfig_Cache_init(); }, [] { cfg::KONFIG_CACHE_RELEASE(); });
    cfg::KONFIG_CACHE_RELEASE();
}

BENCHMARK(BM_CachedOverSql)->Iterations(200);

struct Cleanup {
    ~Cleanup() {
        if (g_path.empty()) return;
        db::close_main();
        for (const char* x : {"", "-wal", "-shm"}) std::filesystem::remove(g_path + x);
    }
} g_cleanup;

}  // namespace

BENCHMARK_MAIN();

// A configuration variable read from the caches against the same read through SQL each
// time (no caches built), on one SQLite company database in one run: "ratio" is the
// cached read's time over the SQL read's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/paired.hpp"
#include "platform/exports/abi.h"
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

extern "C" const yeb_export* yeb_proc_exports(std::size_t* count);

// The same pair through the exported procedure, as another module calls it: the arguments
// as the export's C convention carries them (texts as the caller's own strings).
void BM_ExportedCachedOverSql(benchmark::State& state) {
    setup();
    std::size_t n = 0;
    const yeb_export* table = yeb_proc_exports(&n);
    const yeb_export* read = nullptr;
    for (std::size_t k = 0; k < n; ++k)
        if (std::string_view(table[k].name) == "POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB") read = &table[k];
    if (read == nullptr) return state.SkipWithError("POBIERZ_ZMIENNA_KONFIG is not exported");
    std::string station, fallback = "x", description, value;
    // Each argument written whole, as a caller fills them in: an array cleared first and
    // then written costs the harness more than the cached read itself.
    const auto text = [](std::string& s) { return yeb_arg{YEB_ARG_STRING, 0, 0, 0, &s}; };
    const auto number = [](std::int64_t v) { return yeb_arg{YEB_ARG_INT, 0, v, 0, nullptr}; };
    const auto call = [&](int i) {
        yeb_arg args[5];
        args[0] = text(station), args[1] = number(number_at(i)), args[2] = number(0);
        args[3] = text(fallback), args[4] = text(description);
        yeb_arg result = text(value);
        benchmark::DoNotOptimize(read->thunk(args, 5, &result));
    };
    cfg::KONFIG_CACHE_RELEASE();
    for (int i = 0; i < 2000; ++i) call(i);
    yeb::bench::paired(state, 2000, call, call, [] { cfg::Konfig_Cache_init(); }, [] { cfg::KONFIG_CACHE_RELEASE(); });
    cfg::KONFIG_CACHE_RELEASE();
}

BENCHMARK(BM_ExportedCachedOverSql)->Iterations(200);

struct Cleanup {
    ~Cleanup() {
        if (g_path.empty()) return;
        db::close_main();
        for (const char* x : {"", "-wal", "-shm"}) std::filesystem::remove(g_path + x);
    }
} g_cleanup;

}  // namespace

BENCHMARK_MAIN();

// The time from INICJALIZACJA_SYSTEMU to a running session (INICJUJSESJE answered 0) on the
// embedded database, and the share of it spent inside SQLite statements (every connection
// the start opens is profiled). Baseline in the same run: opening the database and reading
// the system row, the least a start must do.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/db/connection.hpp"
#include "platform/db/dialect.hpp"
#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/msg/message.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "procs/login/login.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/module_entry.hpp"
#include "procs/startup/session_row.hpp"
#include "procs/startup/system_close.hpp"
#include "shared/configuration_group.hpp"

namespace db = yeb::db;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "Tajne#Haslo2020";
// Nanoseconds spent in SQL since the last zeroing: on_profile adds to it, and the start benchmark
// zeroes it before each timed start. Atomic, so statements finishing on several threads at once
// lose no time.
std::atomic<long long> g_sql_ns{0};

// For SQLITE_TRACE_PROFILE, SQLite calls this as a statement finishes and passes a pointer to its
// run time in nanoseconds as the last argument. That pointer means something else for other event
// kinds, hence the check before the cast.
int on_profile(unsigned kind, void*, void*, void* ns) {
    if (kind == SQLITE_TRACE_PROFILE) g_sql_ns += static_cast<long long>(*static_cast<sqlite3_uint64*>(ns));
    return 0;
}

// Has the signature of an extension entry point, so that SQLite itself can run it on each
// connection as it opens. The benchmark therefore needs no access to the connections the start
// makes.
int profile_connection(sqlite3* h, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(h, SQLITE_TRACE_PROFILE, on_profile, nullptr);
    return SQLITE_OK;
}

struct Demo {
    std::string dir, path, source, name = "BENCH";
    Demo() {
        dir = (fs::temp_directory_path() / ("yeb-startup-bench-" + std::to_string(getpid()))).string();
        fs::create_directories(dir);
        // Set before any call into the platform and overwriting what the caller's environment
        // holds, so that the run keeps to its own folder.
        setenv("YEB_HOME", (dir + "/home").c_str(), 1);
        setenv("YEB_MACHINE_DIR", (dir + "/machine").c_str(), 1);
        path = dir + "/bench.yeb";
        source = "sqlite:" + path;
        db::Source src;
        db::parse_source(source, src);
        db::OpenOptions o;
        o.create = true;
        db::DriverError e;
        auto c = db::Connection::open(src, o, &e);
        if (!c) std::abort();
        auto v = yeb::startup::POBIERZWERSJEPROGRAMU();
        // The trip through a number drops leading zeros from the minor part: major "12" with minor
        // "05" gives "12.5".
        const std::string version = v.major + "." + std::to_string(std::atol(v.minor.c_str()));
        // One transaction, in dependency order: the tables must exist before the rows. The first
        // step to fail ends the chain short of the commit, and the run aborts.
        bool ok = c->begin() && db::upgrade_schema(*c, yeb::dict::all_tables(), nullptr, &e) &&
                  db::install_server_functions(*c) &&
                  c->exec("INSERT INTO YEB.SYSTEMYEB (SYS_Numer, SYS_Wartosc) VALUES (2, '1'), (3, ?), (4, ?)",
                          {version, c->dialect().database_type_word()}) &&
                  c->exec("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
                          "FrS_Typ, FrS_Nazwa) VALUES (1, -4272, 1, 1, 0, 1000, 'Centrum')") &&
                  c->exec("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, FrS_GIDLp, "
                          "FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, FrS_Nazwa) "
                          "VALUES (2, 128, 1, 1, 0, -4272, 1, 1, 0, -1, 'ADMIN')") &&
                  c->exec("INSERT INTO YEB.OpeKarty (Ope_GIDTyp, Ope_GIDFirma, Ope_GIDNumer, Ope_GIDLp, Ope_Ident, "
                          "Ope_Haslo, Ope_Administrator, Ope_DataHasla) VALUES (128, 1, 1, 0, 'ADMIN', ?, 1, ?)",
                          {yeb::login::ZAKODUJHASLOSHA256(kPassword), yeb::time::TODAY()}) &&
                  c->commit();
        if (!ok) std::abort();
        auto text = yeb::ext::connection_text_for_source(source);
        if (!text || !yeb::ext::register_database(name, *text)) std::abort();
        yeb::msg::set_presenter(std::make_shared<yeb::msg::ScriptedPresenter>());
        yeb::rt::APPLICATIONID.set("bench");
    }
    ~Demo() { fs::remove_all(dir); }
};

// Built on first use and shared by both benchmarks, so either can run alone; the folder is removed
// at program exit.
Demo& demo() {
    static Demo d;
    return d;
}

void BM_StartToRunningSession(benchmark::State& state) {
    Demo& d = demo();
    // Registered only after demo() has returned, so the statements that fill the database are not
    // counted. The hook holds for the whole process until it is cancelled below with the same
    // pointer; left in place, it would profile the baseline's connections too.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&profile_connection));
    long long total_ns = 0, sql_ns = 0;
    for (auto _ : state) {
        // Each round starts without the configuration and main connection of the one before. This
        // comes ahead of t0, so sql_share leaves it out.
        yeb::shared::Grupa_konfiguracji::reset();
        db::close_main();
        yeb::rt::set_command_line({"baza=" + d.name, "operator=ADMIN", std::string("haslo=") + kPassword});
        g_sql_ns = 0;
        const auto t0 = std::chrono::steady_clock::now();
        // The order matters: the session is begun only if the initialisation answered 0.
        if (yeb::startup::INICJALIZACJA_SYSTEMU(std::nullopt) != 0 || yeb::startup::INICJUJSESJE(0) != 0) {
            state.SkipWithError("the start failed");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        total_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
        // Read before the close below, whose statements would otherwise count as part of the
        // start.
        sql_ns += g_sql_ns.load();
        state.PauseTiming();
        yeb::startup::ZAMKNIECIE_SYSTEMU();
        state.ResumeTiming();
    }
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&profile_connection));
    // A ratio of sums, not a mean of ratios: 30 ms of SQL in 120 ms of starts gives 0.25. The
    // total is still 0 when the first start fails.
    state.counters["sql_share"] = total_ns > 0 ? static_cast<double>(sql_ns) / static_cast<double>(total_ns) : 0;
    state.counters["sql_ms"] = benchmark::Counter(static_cast<double>(sql_ns) / 1e6, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToRunningSession)->Unit(benchmark::kMillisecond);

void BM_Baseline_OpenAndReadSystemRow(benchmark::State& state) {
    Demo& d = demo();
    for (auto _ : state) {
        db::close_main();
        if (!db::open_main(d.source)) {
            state.SkipWithError("open failed");
            break;
        }
        auto v = db::query_value("SELECT SYS_Wartosc FROM YEB.SYSTEMYEB WHERE SYS_Numer = 4");
        benchmark::DoNotOptimize(v);
    }
    // Lets go of the last round's database file before the folder is deleted at exit.
    db::close_main();
}
BENCHMARK(BM_Baseline_OpenAndReadSystemRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Table<R> against the raw sqlite3 API on the same statements: keyed read, insert and a
// 10,000-row key-order scan. Each layer figure is followed by its raw baseline, so the
// ratio comes from one run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"

namespace db = yeb::db;

namespace {

struct Row {
    std::int32_t B_Id = 0;
    std::string B_Nazwa;
    std::int32_t B_Wartosc = 0;
    static const db::TableDef& def() {
        static const db::TableDef d("BenchT", "B",
                                    {db::col<&Row::B_Id>("B_Id"), db::col<&Row::B_Nazwa>("B_Nazwa", 40),
                                     db::col<&Row::B_Wartosc>("B_Wartosc")},
                                    {db::Key{"Primary", {"B_Id"}, true}});
        return d;
    }
};

constexpr int kRows = 10000;
std::string g_path;

void setup_sqlite() {
    if (!g_path.empty()) return;
    g_path = (std::filesystem::temp_directory_path() / ("yeb_bench_" + std::to_string(getpid()) + ".yeb")).string();
    db::OpenOptions o;
    o.create = true;
    db::open_main("sqlite:" + g_path, o);
    std::vector<const db::TableDef*> defs{&Row::def()};
    db::upgrade_schema(*db::thread_connection(), defs, nullptr, nullptr);
    auto& tm = db::transactions();
    tm.start("fill");
    auto& t = db::thread_table<Row>();
    t.open();
    for (int i = 1; i <= kRows; ++i) {
        t.rec.B_Id = i;
        t.rec.B_Nazwa = "wiersz " + std::to_string(i);
        t.rec.B_Wartosc = i;
        t.add();
    }
    tm.commit();
}

struct Raw {
    sqlite3* h = nullptr;
    Raw() {
        sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::string a = "ATTACH DATABASE '" + g_path + "' AS YEB";
        sqlite3_exec(h, a.c_str(), nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(h, 10000);
    }
    ~Raw() { sqlite3_close_v2(h); }
    sqlite3_stmt* prep(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
};

void read_row(sqlite3_stmt* s, Row& r) {
    r.B_Id = sqlite3_column_int(s, 0);
    r.B_Nazwa.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_bytes(s, 1));
    r.B_Wartosc = sqlite3_column_int(s, 2);
}

void BM_Layer_KeyedRead(benchmark::State& st) {
    setup_sqlite();
    auto& t = db::thread_table<Row>();
    t.open();
    int i = 0;
    for (auto _ : st) {
        t.rec.B_Id = 1 + (i++ * 7919) % kRows;
        benchmark::DoNotOptimize(t.get(0));
    }
}
void BM_Raw_KeyedRead(benchmark::State& st) {
    setup_sqlite();
    Raw raw;
    sqlite3_stmt* s = raw.prep("SELECT B_Id,B_Nazwa,B_Wartosc FROM YEB.BenchT WHERE B_Id = ? ORDER BY B_Id LIMIT 1");
    Row r;
    int i = 0;
    for (auto _ : st) {
        sqlite3_bind_int(s, 1, 1 + (i++ * 7919) % kRows);
        if (sqlite3_step(s) == SQLITE_ROW) read_row(s, r);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
}

void BM_Layer_Insert(benchmark::State& st) {
    setup_sqlite();
    auto& t = db::thread_table<Row>();
    t.open();
    auto& tm = db::transactions();
    tm.start("bench");
    int id = 1000000;
    for (auto _ : st) {
        t.rec.B_Id = ++id;
        t.rec.B_Nazwa = "nowy";
        t.rec.B_Wartosc = id;
        benchmark::DoNotOptimize(t.add());
    }
    tm.rollback();
}
void BM_Raw_Insert(benchmark::State& st) {
    setup_sqlite();
    Raw raw;
    sqlite3_exec(raw.h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = raw.prep("INSERT INTO YEB.BenchT (B_Id,B_Nazwa,B_Wartosc) VALUES (?,?,?)");
    int id = 2000000;
    for (auto _ : st) {
        ++id;
        sqlite3_bind_int(s, 1, id);
        sqlite3_bind_text(s, 2, "nowy", 4, SQLITE_STATIC);
        sqlite3_bind_int(s, 3, id);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(raw.h, "ROLLBACK", nullptr, nullptr, nullptr);
}

void BM_Layer_Scan10k(benchmark::State& st) {
    setup_sqlite();
    auto& t = db::thread_table<Row>();
    t.open();
    for (auto _ : st) {
        t.set(0);
        std::int64_t sum = 0;
        while (t.next()) sum += t.rec.B_Wartosc;
        benchmark::DoNotOptimize(sum);
    }
}
void BM_Raw_Scan10k(benchmark::State& st) {
    setup_sqlite();
    Raw raw;
    sqlite3_stmt* s = raw.prep("SELECT B_Id,B_Nazwa,B_Wartosc FROM YEB.BenchT ORDER BY B_Id");
    Row r;
    for (auto _ : st) {
        std::int64_t sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            read_row(s, r);
            sum += r.B_Wartosc;
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(s);
}

BENCHMARK(BM_Layer_KeyedRead);
BENCHMARK(BM_Raw_KeyedRead);
BENCHMARK(BM_Layer_Insert);
BENCHMARK(BM_Raw_Insert);
BENCHMARK(BM_Layer_Scan10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_Scan10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Table<R> against the raw engine APIs on the same statements: keyed read, insert and a
// 10,000-row key-order scan. Each layer figure is followed by its raw baseline, so the
// ratio comes from one run. SQLite always; PostgreSQL (libpq) when YEB_TEST_PG names a
// database in which the benchmark may create one of its own.
//
// YEB_BENCH_ITERATIONS=N runs every benchmark exactly N iterations, once: with
// valgrind --tool=callgrind the instruction counts then compare run to run.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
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
constexpr const char* kGetSql = "SELECT B_Id,B_Nazwa,B_Wartosc FROM YEB.BenchT WHERE B_Id = ? ORDER BY B_Id LIMIT 1";
constexpr const char* kInsertSql = "INSERT INTO YEB.BenchT (B_Id,B_Nazwa,B_Wartosc) VALUES (?,?,?)";
constexpr const char* kScanSql = "SELECT B_Id,B_Nazwa,B_Wartosc FROM YEB.BenchT ORDER BY B_Id";

std::string g_sqlite_path;  // the company file
std::string g_pg_admin, g_pg_name, g_pg_source;

void fill(const std::string& source, bool create) {
    db::OpenOptions o;
    o.create = create;
    if (!db::open_main(source, o)) {
        std::fprintf(stderr, "db_bench: cannot open %s: %s\n", source.c_str(), db::FILEERROR().c_str());
        std::exit(1);
    }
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

void setup_sqlite() {
    if (g_sqlite_path.empty()) {
        g_sqlite_path =
            (std::filesystem::temp_directory_path() / ("yeb_bench_" + std::to_string(getpid()) + ".yeb")).string();
        fill("sqlite:" + g_sqlite_path, true);
    }
    if (db::main_source() != "sqlite:" + g_sqlite_path) db::open_main("sqlite:" + g_sqlite_path);
}

// A database of the benchmark's own, next to the one YEB_TEST_PG names.
bool setup_pg(benchmark::State& st) {
    if (g_pg_admin.empty()) {
        st.SkipWithError("YEB_TEST_PG is not set");
        return false;
    }
    if (g_pg_source.empty()) {
        g_pg_name = "yeb_bench_" + std::to_string(getpid());
        db::open_main(g_pg_admin);
        db::EXECSQL("CREATE DATABASE " + g_pg_name);
        const std::string& u = g_pg_admin;
        auto s = u.find('/', u.find("://") + 3);
        auto q = u.find('?', s);
        g_pg_source = u.substr(0, s + 1) + g_pg_name + (q == std::string::npos ? "" : u.substr(q));
        fill(g_pg_source, false);
    }
    if (db::main_source() != g_pg_source) db::open_main(g_pg_source);
    return true;
}

void drop_pg() {
    if (g_pg_source.empty()) return;
    db::close_main();
    if (db::open_main(g_pg_admin)) db::EXECSQL("DROP DATABASE IF EXISTS " + g_pg_name + " WITH (FORCE)");
    db::close_main();
}

// ---- SQLite ---------------------------------------------------------------------------

struct RawLite {
    sqlite3* h = nullptr;
    RawLite() {
        sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::string a = "ATTACH DATABASE '" + g_sqlite_path + "' AS YEB";
        sqlite3_exec(h, a.c_str(), nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(h, 10000);
    }
    ~RawLite() { sqlite3_close_v2(h); }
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

// The layer's three operations, the same on either engine.
void layer_keyed_read(benchmark::State& st) {
    auto& t = db::thread_table<Row>();
    t.open();
    int i = 0;
    for (auto _ : st) {
        t.rec.B_Id = 1 + (i++ * 7919) % kRows;
        benchmark::DoNotOptimize(t.get(0));
    }
}
void layer_insert(benchmark::State& st, int first_id) {
    auto& t = db::thread_table<Row>();
    t.open();
    auto& tm = db::transactions();
    tm.start("bench");
    int id = first_id;
    for (auto _ : st) {
        t.rec.B_Id = ++id;
        t.rec.B_Nazwa = "nowy";
        t.rec.B_Wartosc = id;
        benchmark::DoNotOptimize(t.add());
    }
    tm.rollback();
}
void layer_scan(benchmark::State& st) {
    auto& t = db::thread_table<Row>();
    t.open();
    for (auto _ : st) {
        t.set(0);
        std::int64_t sum = 0;
        while (t.next()) sum += t.rec.B_Wartosc;
        if (sum != std::int64_t{kRows} * (kRows + 1) / 2) st.SkipWithError("scan missed rows");
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Layer_KeyedRead(benchmark::State& st) {
    setup_sqlite();
    layer_keyed_read(st);
}
void BM_Raw_KeyedRead(benchmark::State& st) {
    setup_sqlite();
    RawLite raw;
    sqlite3_stmt* s = raw.prep(kGetSql);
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
    layer_insert(st, 1000000);
}
void BM_Raw_Insert(benchmark::State& st) {
    setup_sqlite();
    RawLite raw;
    sqlite3_exec(raw.h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = raw.prep(kInsertSql);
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
    layer_scan(st);
}
void BM_Raw_Scan10k(benchmark::State& st) {
    setup_sqlite();
    RawLite raw;
    sqlite3_stmt* s = raw.prep(kScanSql);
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

// ---- PostgreSQL -----------------------------------------------------------------------

// `?` to $n, as the layer sends them.
std::string pg_text(const char* sql) {
    std::string out;
    int n = 0;
    for (const char* p = sql; *p; ++p) {
        if (*p == '?')
            out += "$" + std::to_string(++n);
        else
            out += *p;
    }
    return out;
}

struct RawPg {
    PGconn* c = nullptr;
    RawPg() { c = PQconnectdb(g_pg_source.c_str()); }
    ~RawPg() { PQfinish(c); }
    void prep(const char* name, const char* sql, int n) {
        PQclear(PQprepare(c, name, pg_text(sql).c_str(), n, nullptr));
    }
    void exec(const char* sql) { PQclear(PQexec(c, sql)); }
};

void read_row(const PGresult* r, int i, Row& row) {
    row.B_Id = std::atoi(PQgetvalue(r, i, 0));
    row.B_Nazwa.assign(PQgetvalue(r, i, 1), static_cast<std::size_t>(PQgetlength(r, i, 1)));
    row.B_Wartosc = std::atoi(PQgetvalue(r, i, 2));
}

void BM_PgLayer_KeyedRead(benchmark::State& st) {
    if (setup_pg(st)) layer_keyed_read(st);
}
void BM_PgRaw_KeyedRead(benchmark::State& st) {
    if (!setup_pg(st)) return;
    RawPg raw;
    raw.prep("get", kGetSql, 1);
    Row row;
    int i = 0;
    for (auto _ : st) {
        std::string id = std::to_string(1 + (i++ * 7919) % kRows);
        const char* v[] = {id.c_str()};
        PGresult* r = PQexecPrepared(raw.c, "get", 1, v, nullptr, nullptr, 0);
        if (PQntuples(r) > 0) read_row(r, 0, row);
        PQclear(r);
    }
}

void BM_PgLayer_Insert(benchmark::State& st) {
    if (setup_pg(st)) layer_insert(st, 1000000);
}
void BM_PgRaw_Insert(benchmark::State& st) {
    if (!setup_pg(st)) return;
    RawPg raw;
    raw.prep("ins", kInsertSql, 3);
    raw.exec("BEGIN");
    int id = 2000000;
    for (auto _ : st) {
        std::string n = std::to_string(++id);
        const char* v[] = {n.c_str(), "nowy", n.c_str()};
        PQclear(PQexecPrepared(raw.c, "ins", 3, v, nullptr, nullptr, 0));
    }
    raw.exec("ROLLBACK");
}

void BM_PgLayer_Scan10k(benchmark::State& st) {
    if (setup_pg(st)) layer_scan(st);
}
void BM_PgRaw_Scan10k(benchmark::State& st) {
    if (!setup_pg(st)) return;
    RawPg raw;
    raw.prep("scan", kScanSql, 0);
    Row row;
    for (auto _ : st) {
        PGresult* r = PQexecPrepared(raw.c, "scan", 0, nullptr, nullptr, nullptr, 0);
        std::int64_t sum = 0;
        for (int i = 0, n = PQntuples(r); i < n; ++i) {
            read_row(r, i, row);
            sum += row.B_Wartosc;
        }
        PQclear(r);
        benchmark::DoNotOptimize(sum);
    }
}

void add(const char* name, void (*fn)(benchmark::State&), bool ms) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    if (ms) b->Unit(benchmark::kMillisecond);
    if (const char* n = std::getenv("YEB_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* pg = std::getenv("YEB_TEST_PG")) g_pg_admin = pg;
    add("BM_Layer_KeyedRead", BM_Layer_KeyedRead, false);
    add("BM_Raw_KeyedRead", BM_Raw_KeyedRead, false);
    add("BM_Layer_Insert", BM_Layer_Insert, false);
    add("BM_Raw_Insert", BM_Raw_Insert, false);
    add("BM_Layer_Scan10k", BM_Layer_Scan10k, true);
    add("BM_Raw_Scan10k", BM_Raw_Scan10k, true);
    if (!g_pg_admin.empty()) {
        add("BM_PgLayer_KeyedRead", BM_PgLayer_KeyedRead, false);
        add("BM_PgRaw_KeyedRead", BM_PgRaw_KeyedRead, false);
        add("BM_PgLayer_Insert", BM_PgLayer_Insert, false);
        add("BM_PgRaw_Insert", BM_PgRaw_Insert, false);
        add("BM_PgLayer_Scan10k", BM_PgLayer_Scan10k, true);
        add("BM_PgRaw_Scan10k", BM_PgRaw_Scan10k, true);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    drop_pg();
    db::close_main();
    if (!g_sqlite_path.empty()) {
        std::filesystem::remove(g_sqlite_path);
        std::filesystem::remove(g_sqlite_path + "-wal");
        std::filesystem::remove(g_sqlite_path + "-shm");
    }
    return 0;
}

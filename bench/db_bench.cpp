// Table<R> against the raw engine APIs on the same statements: keyed read, insert and a
// 10,000-row key-order scan, each pair timed in alternating blocks of one run ("ratio" is
// the layer's time over the raw API's). SQLite always; PostgreSQL (libpq) when YEB_TEST_PG names a
// database in which the benchmark may create one of its own.
//
// YEB_BENCH_ITERATIONS=N runs every benchmark exactly N iterations, once: with
// valgrind --tool=callgrind the instruction counts then compare run to run.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sched.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/paired.hpp"
#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"

namespace db = yeb::db;

namespace {

// The column order here is also the order of the SELECT lists and of the indexes 0, 1 and 2 in
// both read_row functions, so a new or moved column must change all of them together.
struct Row {
    std::int32_t B_Id = 0;
    std::string B_Nazwa;
    std::int32_t B_Wartosc = 0;
    static const db::TableDef& def() {
        // Built once, on the first call, and shared by the schema upgrade in fill() and the table
        // layer.
        static const db::TableDef d("BenchT", "B",
                                    {db::col<&Row::B_Id>("B_Id"), db::col<&Row::B_Nazwa>("B_Nazwa", 40),
                                     db::col<&Row::B_Wartosc>("B_Wartosc")},
                                    {db::Key{"Primary", {"B_Id"}, true}});
        return d;
    }
};

// Ids run from 1 to kRows without gaps. The keyed reads pick 1 + (i * 7919) % kRows: i = 1 gives
// 7920, i = 2 gives 5839. As 7919 and 10000 share no factor, 10,000 consecutive i reach each id
// once, in scattered order.
constexpr int kRows = 10000;
// The raw side must name the table through YEB, which is a schema in PostgreSQL and the name
// RawLite attaches the company file under in SQLite.
constexpr const char* kGetSql = "SELECT B_Id,B_Nazwa,B_Wartosc FROM YEB.BenchT WHERE B_Id = ? ORDER BY B_Id LIMIT 1";
constexpr const char* kInsertSql = "INSERT INTO YEB.BenchT (B_Id,B_Nazwa,B_Wartosc) VALUES (?,?,?)";
constexpr const char* kScanSql = "SELECT B_Id,B_Nazwa,B_Wartosc FROM YEB.BenchT ORDER BY B_Id";

std::string g_sqlite_path;  // the company file
// g_pg_source stays empty until the benchmark's own database has been asked for; setup_pg and
// drop_pg both go by that.
std::string g_pg_admin, g_pg_name, g_pg_source;

// Leaves the source open as the main one, with BenchT holding kRows rows. A source that cannot be
// opened ends the whole process, as no benchmark could run on it.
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
    // One transaction around all the rows, so that the fill does not pay for a commit per row.
    tm.start("fill");
    auto& t = db::thread_table<Row>();
    t.open();
    for (int i = 1; i <= kRows; ++i) {
        t.rec.B_Id = i;
        t.rec.B_Nazwa = "wiersz " + std::to_string(i);
        // The value equals the id, so a complete scan must sum to 10000 * 10001 / 2 = 50,005,000,
        // which LayerOps::scan checks.
        t.rec.B_Wartosc = i;
        t.add();
    }
    tm.commit();
}

void setup_sqlite() {
    // The file is made by the first SQLite benchmark and shared by the later ones; the process id
    // in its name keeps simultaneous runs apart.
    if (g_sqlite_path.empty()) {
        g_sqlite_path =
            (std::filesystem::temp_directory_path() / ("yeb_bench_" + std::to_string(getpid()) + ".yeb")).string();
        fill("sqlite:" + g_sqlite_path, true);
    }
    // Goes back to the SQLite file when another source, such as the PostgreSQL one, has become the
    // main one since.
    if (db::main_source() != "sqlite:" + g_sqlite_path) db::open_main("sqlite:" + g_sqlite_path);
}

// A database of the benchmark's own, next to the one YEB_TEST_PG names.
bool setup_pg(benchmark::State& st) {
    // A false result means the benchmark is already marked as skipped, and the caller must return
    // before it builds a LayerOps or a RawPg.
    if (g_pg_admin.empty()) {
        st.SkipWithError("YEB_TEST_PG is not set");
        return false;
    }
    if (g_pg_source.empty()) {
        g_pg_name = "yeb_bench_" + std::to_string(getpid());
        // CREATE DATABASE needs a connection to a database that already exists, so the one from
        // the environment is opened first.
        db::open_main(g_pg_admin);
        db::EXECSQL("CREATE DATABASE " + g_pg_name);
        const std::string& u = g_pg_admin;
        auto s = u.find('/', u.find("://") + 3);
        auto q = u.find('?', s);
        g_pg_source = u.substr(0, s + 1) + g_pg_name + (q == std::string::npos ? "" : u.substr(q));
        fill(g_pg_source, false);
    }
    // After fill() the source is already the main one; this reopens it for a later benchmark if
    // something else was opened in between.
    if (db::main_source() != g_pg_source) db::open_main(g_pg_source);
    return true;
}

// A session cannot drop the database it is connected to, so the main connection moves to the
// administrative database first. FORCE ends sessions still left in the dropped one. Does nothing
// when no database was made.
void drop_pg() {
    if (g_pg_source.empty()) return;
    db::close_main();
    if (db::open_main(g_pg_admin)) db::EXECSQL("DROP DATABASE IF EXISTS " + g_pg_name + " WITH (FORCE)");
    db::close_main();
}

// ---- SQLite ---------------------------------------------------------------------------

struct RawLite {
    // The connection's own main database is an empty one in memory, and the company file is
    // attached to it as YEB, so the statements with YEB.BenchT run unchanged. Call setup_sqlite()
    // before constructing it, since the path is taken from g_sqlite_path.
    sqlite3* h = nullptr;
    RawLite() {
        // NOMUTEX drops SQLite's locking of the connection, which therefore must stay on one
        // thread at a time.
        sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::string a = "ATTACH DATABASE '" + g_sqlite_path + "' AS YEB";
        sqlite3_exec(h, a.c_str(), nullptr, nullptr, nullptr);
        // The layer has its own connection to the same file; when that holds a lock, wait up to 10
        // seconds instead of failing at once.
        sqlite3_busy_timeout(h, 10000);
    }
    ~RawLite() { sqlite3_close_v2(h); }
    // The caller owns the statement and must finalize it. PERSISTENT tells SQLite that it will be
    // kept and reused many times.
    sqlite3_stmt* prep(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
};

void read_row(sqlite3_stmt* s, Row& r) {
    r.B_Id = sqlite3_column_int(s, 0);
    // The text belongs to the statement and is gone after the next step or reset, so it is copied;
    // assigning into the same Row lets the string reuse its capacity.
    r.B_Nazwa.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_bytes(s, 1));
    r.B_Wartosc = sqlite3_column_int(s, 2);
}

// The layer's three operations, the same on either engine, each against the raw API in
// alternating blocks ("ratio" = layer / raw).
struct LayerOps {
    // This is the thread's shared table, the one fill() used, so the right main source must be
    // open before a LayerOps is constructed.
    db::Table<Row>& t = db::thread_table<Row>();
    LayerOps() { t.open(); }
    void keyed_read(int i) {
        t.rec.B_Id = 1 + (i * 7919) % kRows;
        benchmark::DoNotOptimize(t.get(0));
    }
    void insert(int i) {
        // Layer inserts start at 1,000,000 and raw ones at 2,000,000, clear of the filled ids and
        // of each other. As paired() keeps i rising, no id repeats within a run.
        t.rec.B_Id = 1000000 + i;
        t.rec.B_Nazwa = "nowy";
        t.rec.B_Wartosc = i;
        benchmark::DoNotOptimize(t.add());
    }
    // Walks the table in key order and returns whether the sum is that of exactly the filled rows.
    // Rows left behind by an insert benchmark would break this, which is one reason the inserts
    // are rolled back.
    bool scan() {
        t.set(0);
        std::int64_t sum = 0;
        while (t.next()) sum += t.rec.B_Wartosc;
        benchmark::DoNotOptimize(sum);
        return sum == std::int64_t{kRows} * (kRows + 1) / 2;
    }
    // May be called with a transaction already open: paired() swaps the order in each pair, so the
    // layer's side can run twice in a row.
    void begin() {
        if (!db::transactions().active()) db::transactions().start("bench");
    }
    void end() {
        if (db::transactions().active()) db::transactions().rollback();
    }
};

// Calls per timed block. One scan call already reads 10,000 rows, so two of them are enough.
constexpr int kReadBlock = 500, kInsertBlock = 500, kScanBlock = 2;

void BM_KeyedRead_SQLite(benchmark::State& st) {
    setup_sqlite();
    LayerOps layer;
    RawLite raw;
    // Prepared once outside the timed blocks, so the raw side pays only for bind, step, read and
    // reset.
    sqlite3_stmt* s = raw.prep(kGetSql);
    Row r;
    yeb::bench::paired(st, kReadBlock, [&](int i) { layer.keyed_read(i); },
                       [&](int i) {
                           sqlite3_bind_int(s, 1, 1 + (i * 7919) % kRows);
                           if (sqlite3_step(s) == SQLITE_ROW) read_row(s, r);
                           // A stepped statement must be reset before it can be bound again; the
                           // reset also ends the read it holds on the file.
                           sqlite3_reset(s);
                       });
    sqlite3_finalize(s);
}

void BM_Insert_SQLite(benchmark::State& st) {
    setup_sqlite();
    LayerOps layer;
    RawLite raw;
    sqlite3_stmt* s = raw.prep(kInsertSql);
    int raw_failed = 0;
    bool raw_open = false;
    // Can be called whether or not a raw transaction is open, so both setups and the final
    // clean-up use it freely.
    const auto raw_end = [&] {
        if (raw_open) sqlite3_exec(raw.h, "ROLLBACK", nullptr, nullptr, nullptr);
        raw_open = false;
    };
    yeb::bench::paired(
        st, kInsertBlock, [&](int i) { layer.insert(i); },
        [&](int i) {
            sqlite3_bind_int(s, 1, 2000000 + i);
            // STATIC spares a copy, which is allowed because the literal outlives the statement; 4
            // is its length in bytes.
            sqlite3_bind_text(s, 2, "nowy", 4, SQLITE_STATIC);
            sqlite3_bind_int(s, 3, i);
            if (sqlite3_step(s) != SQLITE_DONE) ++raw_failed;
            sqlite3_reset(s);
        },
        [&] {
            // SQLite allows one writer at a time, so the raw transaction must end before the layer
            // starts to write. The other setup keeps the same order for the opposite side.
            raw_end();
            layer.begin();
        },
        [&] {
            layer.end();
            raw_end();
            // IMMEDIATE takes the write lock here, in the untimed setup, instead of at the first
            // timed insert.
            sqlite3_exec(raw.h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            raw_open = true;
        });
    // Either side may have run last, so both are ended. The rows are discarded and the later scans
    // find the table as it was filled.
    layer.end();
    raw_end();
    sqlite3_finalize(s);
    if (raw_failed != 0) st.SkipWithError("the raw inserts failed");
}

void BM_Scan10k_SQLite(benchmark::State& st) {
    setup_sqlite();
    LayerOps layer;
    RawLite raw;
    sqlite3_stmt* s = raw.prep(kScanSql);
    Row r;
    bool whole = true;
    // The scan stands first in the expression so that it still runs, and is timed, after an
    // earlier one has failed.
    yeb::bench::paired(st, kScanBlock, [&](int) { whole = layer.scan() && whole; },
                       [&](int) {
                           std::int64_t sum = 0;
                           // Each row is copied out in full although only the value is summed, to
                           // match the layer, which fills a whole record.
                           while (sqlite3_step(s) == SQLITE_ROW) {
                               read_row(s, r);
                               sum += r.B_Wartosc;
                           }
                           sqlite3_reset(s);
                           benchmark::DoNotOptimize(sum);
                       });
    if (!whole) st.SkipWithError("scan missed rows");
    sqlite3_finalize(s);
}

// ---- PostgreSQL -----------------------------------------------------------------------

// `?` to $n, as the layer sends them.
std::string pg_text(const char* sql) {
    // The parameters are numbered from left to right: "VALUES (?,?,?)" becomes "VALUES
    // ($1,$2,$3)". Each question mark is replaced, so the statements must not hold one inside a
    // literal.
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
    // Needs g_pg_source, so setup_pg() must have succeeded before.
    RawPg() { c = PQconnectdb(g_pg_source.c_str()); }
    ~RawPg() { PQfinish(c); }
    void prep(const char* name, const char* sql, int n) {
        // Passing no parameter types leaves the server to infer them from the columns. The result
        // object is freed at once, as only the prepared name is used later.
        PQclear(PQprepare(c, name, pg_text(sql).c_str(), n, nullptr));
    }
    void exec(const char* sql) { PQclear(PQexec(c, sql)); }
};

// This thread and both sides' server processes on the one CPU this thread runs on: a round
// trip then costs the work of the processes, not the wake-up of another core, which
// differs from one server process to the other and made the ratios of a run bimodal.
// Where the processes cannot be moved, they stay where they are.
class PinnedTogether {
public:
    PinnedTogether(PGconn* raw) {
        // The old mask is saved first, for the destructor to put back. The server processes are
        // moved next and this thread last, so it is pinned only when both of them could be.
        if (sched_getaffinity(0, sizeof before_, &before_) != 0) return;
        const int cpu = sched_getcpu();
        if (cpu < 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        const pid_t backends[] = {static_cast<pid_t>(PQbackendPID(raw)),
                                  static_cast<pid_t>(db::thread_connection()->connection_id())};
        for (pid_t pid : backends)
            if (sched_setaffinity(pid, sizeof one, &one) != 0) return;
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~PinnedTogether() {
        // Only this thread's mask is restored; the object is declared after the raw connection and
        // so is destroyed before it closes.
        if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
    }
    PinnedTogether(const PinnedTogether&) = delete;
    PinnedTogether& operator=(const PinnedTogether&) = delete;

private:
    cpu_set_t before_{};
    bool pinned_ = false;
};

void read_row(const PGresult* r, int i, Row& row) {
    // The results come in text format, so numbers are parsed from strings. The pointers belong to
    // the result, so the name is copied before the caller clears it.
    row.B_Id = std::atoi(PQgetvalue(r, i, 0));
    row.B_Nazwa.assign(PQgetvalue(r, i, 1), static_cast<std::size_t>(PQgetlength(r, i, 1)));
    row.B_Wartosc = std::atoi(PQgetvalue(r, i, 2));
}

void BM_KeyedRead_PostgreSQL(benchmark::State& st) {
    if (!setup_pg(st)) return;
    LayerOps layer;
    RawPg raw;
    PinnedTogether pinned(raw.c);
    raw.prep("get", kGetSql, 1);
    Row row;
    yeb::bench::paired(st, kReadBlock, [&](int i) { layer.keyed_read(i); },
                       [&](int i) {
                           // The parameter travels as text, and the string must live until the
                           // call returns because v only points into it.
                           const std::string id = std::to_string(1 + (i * 7919) % kRows);
                           const char* v[] = {id.c_str()};
                           PGresult* r = PQexecPrepared(raw.c, "get", 1, v, nullptr, nullptr, 0);
                           if (PQntuples(r) > 0) read_row(r, 0, row);
                           PQclear(r);
                       });
}

// Reads inside a transaction, as a document's numbering reads before it writes.
void BM_KeyedReadInTransaction_PostgreSQL(benchmark::State& st) {
    if (!setup_pg(st)) return;
    LayerOps layer;
    RawPg raw;
    PinnedTogether pinned(raw.c);
    raw.prep("get", kGetSql, 1);
    // Both transactions open once, before the warm-up, and stay open through all the blocks. The
    // sides only read, so neither has to end for the other to go on.
    raw.exec("BEGIN");
    layer.begin();
    Row row;
    yeb::bench::paired(st, kReadBlock, [&](int i) { layer.keyed_read(i); },
                       [&](int i) {
                           const std::string id = std::to_string(1 + (i * 7919) % kRows);
                           const char* v[] = {id.c_str()};
                           PGresult* r = PQexecPrepared(raw.c, "get", 1, v, nullptr, nullptr, 0);
                           if (PQntuples(r) > 0) read_row(r, 0, row);
                           PQclear(r);
                       });
    layer.end();
    raw.exec("ROLLBACK");
}

void BM_Insert_PostgreSQL(benchmark::State& st) {
    if (!setup_pg(st)) return;
    LayerOps layer;
    RawPg raw;
    PinnedTogether pinned(raw.c);
    raw.prep("ins", kInsertSql, 3);
    bool raw_open = false;
    const auto raw_end = [&] {
        if (raw_open) raw.exec("ROLLBACK");
        raw_open = false;
    };
    yeb::bench::paired(
        st, kInsertBlock, [&](int i) { layer.insert(i); },
        [&](int i) {
            const std::string id = std::to_string(2000000 + i), n = std::to_string(i);
            const char* v[] = {id.c_str(), "nowy", n.c_str()};
            PQclear(PQexecPrepared(raw.c, "ins", 3, v, nullptr, nullptr, 0));
        },
        [&] {
            // Each side's setup ends the other side's transaction, so that only the side being
            // timed has one open, as in the SQLite pair.
            raw_end();
            layer.begin();
        },
        [&] {
            layer.end();
            raw_end();
            raw.exec("BEGIN");
            raw_open = true;
        });
    layer.end();
    raw_end();
}

void BM_Scan10k_PostgreSQL(benchmark::State& st) {
    if (!setup_pg(st)) return;
    LayerOps layer;
    RawPg raw;
    PinnedTogether pinned(raw.c);
    raw.prep("scan", kScanSql, 0);
    Row row;
    bool whole = true;
    yeb::bench::paired(st, kScanBlock, [&](int) { whole = layer.scan() && whole; },
                       [&](int) {
                           // libpq returns the whole result at once, so this side holds all 10,000
                           // rows in memory before the first one is read.
                           PGresult* r = PQexecPrepared(raw.c, "scan", 0, nullptr, nullptr, nullptr, 0);
                           std::int64_t sum = 0;
                           for (int i = 0, n = PQntuples(r); i < n; ++i) {
                               read_row(r, i, row);
                               sum += row.B_Wartosc;
                           }
                           PQclear(r);
                           benchmark::DoNotOptimize(sum);
                       });
    if (!whole) st.SkipWithError("scan missed rows");
}

void add(const char* name, void (*fn)(benchmark::State&)) {
    auto* b = benchmark::RegisterBenchmark(name, fn);
    // One iteration is one pair of blocks, hence 40 ratios per benchmark; the environment variable
    // replaces this number.
    b->Iterations(40);
    if (const char* n = std::getenv("YEB_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

}  // namespace

int main(int argc, char** argv) {
    // Read before the registrations, since it decides whether the PostgreSQL benchmarks are
    // registered at all.
    if (const char* pg = std::getenv("YEB_TEST_PG")) g_pg_admin = pg;
    add("BM_KeyedRead_SQLite", BM_KeyedRead_SQLite);
    add("BM_Insert_SQLite", BM_Insert_SQLite);
    add("BM_Scan10k_SQLite", BM_Scan10k_SQLite);
    if (!g_pg_admin.empty()) {
        add("BM_KeyedRead_PostgreSQL", BM_KeyedRead_PostgreSQL);
        add("BM_KeyedReadInTransaction_PostgreSQL", BM_KeyedReadInTransaction_PostgreSQL);
        add("BM_Insert_PostgreSQL", BM_Insert_PostgreSQL);
        add("BM_Scan10k_PostgreSQL", BM_Scan10k_PostgreSQL);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Clean-up goes from the database to the files: drop_pg() needs to open a connection of its
    // own, and the SQLite file must be closed before it is deleted.
    drop_pg();
    db::close_main();
    if (!g_sqlite_path.empty()) {
        std::filesystem::remove(g_sqlite_path);
        // SQLite may leave these two companions of the file behind; removing one that does not
        // exist is not an error.
        std::filesystem::remove(g_sqlite_path + "-wal");
        std::filesystem::remove(g_sqlite_path + "-shm");
    }
    return 0;
}

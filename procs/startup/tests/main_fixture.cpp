/*
 * Gives each test its own throwaway company database and fakes the other workstations around it.
 * SetUp picks a unique name and a source per engine, then make_database fills and registers the
 * database, after which start() can run the real start-up against it. The outside helpers and
 * add_foreign_row work over separate connections, so the code under test meets their rows and
 * locks as another process's. Those locks live in lock_fds_ and holders_ until TearDown, which
 * must release them before the database is removed.
 */
#include "procs/startup/tests/main_fixture.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "platform/db/schema.hpp"
#include "platform/db/server_functions.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/rt/globals.hpp"
#include "platform/time/time.hpp"
#include "procs/login/login.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/module_entry.hpp"
#include "procs/startup/session_row.hpp"
#include "shared/configuration_group.hpp"

namespace fs = std::filesystem;

namespace yeb::test {

std::string tmp_dir() {
    const char* t = std::getenv("YEB_TEST_TMP");
    fs::path p = t ? t : fs::temp_directory_path() / "yeb-test";
    fs::create_directories(p);
    return p.string();
}

std::string yebhost_path() {
    const char* b = std::getenv("YEB_BUILD_DIR");
    return std::string(b ? b : ".") + "/host/yebhost";
}

void MainRoad::SetUp() {
    // The process id separates test programs running at once, the counter the tests within one:
    // process 4711 gets 4711_0, then 4711_1.
    static std::atomic<int> n{0};
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(n++);
    tmp_ = tmp_dir();
    name_ = "T" + tag;
    if (GetParam() == db::Engine::sqlite) {
        path_ = tmp_ + "/main_" + tag + ".yeb";
        fs::remove(path_);
        source_ = "sqlite:" + path_;
    } else {
        const char* pg = std::getenv("YEB_TEST_PG");
        // The skip returns with dbname_ and path_ still empty, so TearDown, which runs anyway,
        // finds no database to drop or file to delete.
        if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "YEB_TEST_PG is not set";
        admin_ = pg;
        dbname_ = "yebm_" + tag;
        ASSERT_TRUE(db::open_main(admin_)) << db::FILEERROR();
        ASSERT_EQ(db::EXECSQL("CREATE DATABASE " + dbname_), 0) << db::FILEERROR();
        db::close_main();
        auto s = admin_.find('/', admin_.find("://") + 3);
        auto q = admin_.find('?', s);
        source_ = admin_.substr(0, s + 1) + dbname_ + (q == std::string::npos ? "" : admin_.substr(q));
    }
    presenter_ = std::make_shared<msg::ScriptedPresenter>();
    msg::set_presenter(presenter_);
    rt::APPLICATIONID.set("yebtest");
    shared::Grupa_konfiguracji::reset();
    startup::USTAWFLAGESS(0);
    make_database();
}

void MainRoad::TearDown() {
    if (db::transactions().active()) db::transactions().rollback();
    shared::Grupa_konfiguracji::reset();
    frame::clear_refusals();
    time::use_system_clock();
    time::set_time_offset(0);
    // Closing the descriptor gives up its flock, as destroying the connections in holders_ ends
    // their advisory locks.
    for (int fd : lock_fds_) close(fd);
    holders_.clear();
    db::close_main();
    msg::set_presenter(nullptr);
    // The prefix also takes in the lock files and database copies named after path_. Because it
    // ends in ".yeb", main_4711_1.yeb does not match main_4711_10.yeb.
    if (!path_.empty())
        for (const auto& e : fs::directory_iterator(tmp_))
            if (e.path().string().rfind(path_, 0) == 0) fs::remove_all(e.path());
    // PostgreSQL cannot drop the database a session is connected to, hence the admin connection.
    // FORCE ends connections still open there, and IF EXISTS covers a SetUp that failed before
    // creating it.
    if (!dbname_.empty() && db::open_main(admin_)) {
        db::EXECSQL("DROP DATABASE IF EXISTS " + dbname_ + " WITH (FORCE)");
        db::close_main();
    }
}

namespace {
// The version the program asks of a database.
std::string db_version() {
    // Passing the minor part through a number drops leading zeros: "05" gives "5".
    auto v = startup::POBIERZWERSJEPROGRAMU();
    return v.major + "." + std::to_string(std::atol(v.minor.c_str()));
}
}  // namespace

void MainRoad::make_database() {
    db::Source src;
    ASSERT_TRUE(db::parse_source(source_, src));
    db::OpenOptions o;
    o.create = true;
    db::DriverError e;
    auto c = db::Connection::open(src, o, &e);
    ASSERT_TRUE(c) << e.message;
    // Schema, system rows and operators go in as one transaction; a failed ASSERT returns before
    // the commit.
    ASSERT_TRUE(c->begin());
    ASSERT_TRUE(db::upgrade_schema(*c, dict::all_tables(), nullptr, &e)) << e.message;
    ASSERT_TRUE(db::install_server_functions(*c));
    ASSERT_TRUE(c->exec("INSERT INTO YEB.SYSTEMYEB (SYS_Numer, SYS_Wartosc) VALUES (2, '1'), (3, ?), (4, ?)",
                        {db_version(), startup::database_type_word(src.engine)}));
    // The centre at the company's node, and the operators placed under it.
    ASSERT_TRUE(c->exec("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, "
                        "FrS_GIDLp, FrS_Typ, FrS_TypOddzialu, FrS_Kod, FrS_Nazwa) "
                        "VALUES (1, -4272, 1, 1, 0, 1000, 0, 'FIRMA', 'Centrum główne')"));
    const std::string digest = login::ZAKODUJHASLOSHA256(kPassword);
    ASSERT_EQ(digest.size(), 64u);
    // Order matters: numbers run from 1, so EWA is 3, which the session tests rely on. The centre
    // holds node 1, so the first three operators get nodes 2 to 4 and NOCENTRE gets none.
    const OperatorSpec ops[] = {{"ADMIN"}, {"JAN"}, {"EWA", 1}, {"NOCENTRE", 0, false}};
    int number = 0, node = 1;
    for (const auto& op : ops) {
        ++number;
        ASSERT_TRUE(c->exec("INSERT INTO YEB.OpeKarty (Ope_GIDTyp, Ope_GIDFirma, Ope_GIDNumer, Ope_GIDLp, "
                            "Ope_Ident, Ope_Nazwisko, Ope_Haslo, Ope_Administrator, Ope_PracaTerminalowa, "
                            "Ope_DataHasla) VALUES (128, 1, ?, 0, ?, ?, ?, 1, ?, ?)",
                            {number, op.ident, op.ident, digest, op.terminal, time::TODAY()}))
            << c->last_error().message;
        if (op.attached) {
            // The FrS_GrO columns repeat the centre's own key (-4272, 1, 1, 0), which is what
            // hangs the operator under it.
            ASSERT_TRUE(c->exec("INSERT INTO YEB.FrmStruktura (FrS_Id, FrS_GIDTyp, FrS_GIDFirma, FrS_GIDNumer, "
                                "FrS_GIDLp, FrS_GrOTyp, FrS_GrOFirma, FrS_GrONumer, FrS_GrOLp, FrS_Typ, "
                                "FrS_Kod, FrS_Nazwa) VALUES (?, 128, 1, ?, 0, -4272, 1, 1, 0, -1, ?, ?)",
                                {++node, number, op.ident, op.ident}));
        }
    }
    ASSERT_TRUE(c->commit()) << c->last_error().message;
    std::optional<std::string> text;
    if (GetParam() == db::Engine::sqlite) {
        text = ext::connection_text_for_source(source_);
    } else {
        // The cluster is reached through its socket folder, as its owner (a trusted login).
        auto h = source_.find("host=");
        // Skips the five characters of "host=" and stops at the next "&". With no "&" the length
        // is huge and substr clamps it to the end of the text.
        std::string host = source_.substr(h + 5, source_.find('&', h) - h - 5);
        text = "NET:" + dbname_ + "," + host;
        auto at = admin_.find('@'), scheme = admin_.find("://");
        // The user is the text between "://" and "@", so YEB_TEST_PG needs both. The variable
        // stays set for the whole process.
        setenv("PGUSER", admin_.substr(scheme + 3, at - scheme - 3).c_str(), 1);
    }
    ASSERT_TRUE(text);
    ASSERT_TRUE(ext::register_database(name_, *text));
}

LONG MainRoad::start(const std::string& op, const std::string& password) {
    rt::set_command_line({"baza=" + name_, "operator=" + op, "haslo=" + password});
    return startup::INICJALIZACJA_SYSTEMU(std::nullopt);
}

// A failed ASSERT leaves only this helper; the calling test records the failure and runs on.
void MainRoad::outside(const std::string& sql) {
    db::Source src;
    ASSERT_TRUE(db::parse_source(source_, src));
    db::DriverError e;
    auto c = db::Connection::open(src, {}, &e);
    ASSERT_TRUE(c) << e.message;
    ASSERT_TRUE(c->exec(sql)) << c->last_error().message;
}

// ASSERT cannot be used in a function returning a value, so failure to open, prepare or find a row
// comes back as -1, indistinguishable from a stored -1.
std::int64_t MainRoad::outside_value(const std::string& sql) {
    db::Source src;
    EXPECT_TRUE(db::parse_source(source_, src));
    db::DriverError e;
    auto c = db::Connection::open(src, {}, &e);
    if (!c) return -1;
    db::Statement* st = c->prepare(sql);
    if (st == nullptr || !st->execute({}) || !st->next_row()) return -1;
    std::int64_t v = st->get_int(0);
    st->reset();
    return v;
}

LONG MainRoad::add_foreign_row(const std::string& op, const std::string& computer, bool alive,
                               const std::string& module) {
    // Closed rows count towards the maximum too; an empty table gives 1.
    const LONG id = static_cast<LONG>(outside_value("SELECT COALESCE(MAX(SES_SesjaID), 0) + 1 FROM YEB.Sesje"));
    // SES_Aktywna 0 marks the row as open; the tests expect 1 after a normal close and 2 after a
    // stale one.
    outside("INSERT INTO YEB.Sesje (SES_SesjaID, SES_Aktywna, SES_OpeIdent, SES_Modul, SES_Komputer, SES_Okno, "
            "SES_Wersja, SES_Start, SES_Stop, SES_SpidPliku, SES_SpidADO, SES_Jezyk, SES_CentrumId) VALUES (" +
            std::to_string(id) + ", 0, '" + op + "', '" + module + "', '" + computer +
            "', 0, '2020.2.0.2044', 1000, 0, 0, 0, 'PL', 1)");
    db::Source src;
    db::parse_source(source_, src);
    if (src.engine == db::Engine::sqlite) {
        // The lock file stays behind a process that died; only a live one holds its lock.
        int fd = open((path_ + "-ses" + std::to_string(id) + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
        EXPECT_GE(fd, 0);
        // flock belongs to the open file, not the process, so another open of this file conflicts
        // with it even within the test program.
        if (alive) {
            EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        lock_fds_.push_back(fd);
    } else if (alive) {
        db::DriverError e;
        auto c = db::Connection::open(src, {}, &e);
        EXPECT_TRUE(c);
        // The constant fills the high 32 bits and the id the low ones: id 5 gives
        // 0x5945535300000005. This holds for non-negative ids, since a negative one would spread
        // its sign over the high half.
        const std::int64_t key = (std::int64_t{0x59455353} << 32) | id;
        EXPECT_TRUE(c->exec("SELECT pg_advisory_lock(CAST(? AS bigint))", {key}));
        // A session-level advisory lock lasts as long as its connection, so the connection must
        // outlive this call.
        holders_.push_back(std::move(c));
    }
    return id;
}

std::vector<std::string> MainRoad::shown_numbers() const {
    std::vector<std::string> out;
    for (const auto& m : presenter_->shown()) {
        out.push_back(std::to_string(m.number));
        // With YEB_TEST_VERBOSE set an entry reads "7021:first|second", so comparisons with bare
        // numbers no longer match. Each message shown must then have at least two arguments.
        if (std::getenv("YEB_TEST_VERBOSE")) out.back() += ":" + m.args[0] + "|" + m.args[1];
    }
    return out;
}

}  // namespace yeb::test

// The thread connection: the main thread's is made once and closed only by the main
// thread, a worker gets its own, the application role, disconnecting and reconnecting.
#include <gtest/gtest.h>

#include <thread>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/configuration_tables.hpp"
#include "platform/dictionary/currencies_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "procs/startup/connection_strings.hpp"
#include "procs/startup/disconnect.hpp"
#include "procs/startup/tests/conn_fixture.hpp"
#include "procs/startup/thread_connection.hpp"
#include "shared/configuration_group.hpp"

namespace db = yeb::db;
namespace st = yeb::startup;
namespace dict = yeb::dict;
using namespace conn_test;

namespace {

// Takes a lease on whatever connection the calling thread would use, its own or a borrowed one,
// and gives that connection's id. No connection gives -1. The tests compare ids to tell whether a
// connection was kept, replaced or borrowed.
std::int64_t connection_id() {
    db::Lease l;
    return l ? l->connection_id() : -1;
}

// Runs on top of ConnDb once per database engine. Each test starts with the connection texts built
// but makes its own call to CREATEOGLOBALADOCONNECTION, because the moment of creation is what is
// being tested.
class ConnThread : public ConnDb {
protected:
    void SetUp() override {
        ConnDb::SetUp();
        // A skip or a fatal failure returns from the base SetUp alone, so the derived one has to
        // look for it itself before it goes on.
        if (IsSkipped() || HasFatalFailure()) return;
        // The source text goes in first, because SETCONNECTIONSTR builds the connection texts from
        // it.
        set_zrodlo(zrodlo("NT=0"));
        st::SETCONNECTIONSTR(login_, "pw");
    }
    void TearDown() override {
        // Closed ahead of the base teardown, so that a test does not leave its connection to the
        // next one.
        st::ZamknijPolaczenieWatku();
        ConnDb::TearDown();
    }
};

TEST_P(ConnThread, TheMainConnectionIsMadeOnceAndNamesTheThread) {
    // A main string that already ends with an application name gets it replaced.
    const std::string g = st::GlobalADOConnectString().text;
    const std::string marker(st::kApplicationNameMarker);
    // Without a marker find gives npos and substr keeps the whole text, so base is the text
    // without an application name in either case.
    const std::string base = g.substr(0, g.find(marker));
    st::set_global_ado_connect_string({base + marker + "Stara nazwa", true});
    ASSERT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0) << db::FILEERROR();
    const auto first = connection_id();
    // The instance number is the sign of a made connection: nonzero here, 0 after a close or a
    // failed creation.
    EXPECT_NE(st::LQZOGLOBALADOINST(), 0u);
    const std::string thr = st::GlobalADOConnectStringThr().text;
    EXPECT_EQ(thr, st::GlobalADOConnectString().text);
    // Equal first and last positions mean the marker does not occur twice: the old name was
    // replaced and not merely followed by a new one.
    EXPECT_EQ(thr.find(std::string(st::kApplicationNameMarker)), thr.rfind(std::string(st::kApplicationNameMarker)));
    EXPECT_EQ(thr, base + st::application_name_suffix(yeb::rt::thread_number()));

    // A repeated call reports success as well, and the unchanged id shows that it kept the
    // connection it found.
    EXPECT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0);
    EXPECT_EQ(connection_id(), first);
    std::string v;
    EXPECT_EQ(db::EXECSQL_STRING("SELECT SYS_Wartosc FROM YEB.SYSTEMYEB WHERE SYS_Numer = 2", v), 0);
    EXPECT_EQ(v, "7");
    yeb::SHORT f = -1, a = -1;
    st::POBIERZSPID(f, a);
    // The 64-bit id is narrowed just as the SHORT result is, since a server's id can be too large
    // for it; in 16 bits 70000 compares as 4464.
    EXPECT_EQ(f, static_cast<yeb::SHORT>(first));
    EXPECT_EQ(a, f);
    EXPECT_TRUE(shown().empty());
}

// Rebuilt texts make the thread's connection again, as CREATEOGLOBALADOCONNECTION makes it;
// texts that give no connection leave the thread without one.
TEST_P(ConnThread, RebuiltTextsMakeTheThreadConnectionAgain) {
    ASSERT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0);
    const auto before = connection_id();
    // The session number has to change before the texts are rebuilt, since it becomes part of the
    // application name looked for below as ":42::0".
    yeb::shared::Grupa_konfiguracji::update([](auto& g) { g.SesjaId = 42; });
    st::SETCONNECTIONSTR(login_, "other");
    const auto after = connection_id();
    // New texts name a new server session; an embedded file's connection holds nothing of
    // them and is kept, so that a start opens the company file once.
    if (pg()) EXPECT_NE(after, before);
    else EXPECT_EQ(after, before);
    // The rebuild has already left the thread with a connection, so this call has nothing to open
    // and the id stays.
    EXPECT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0);
    EXPECT_EQ(connection_id(), after);
    EXPECT_NE(st::GlobalADOConnectStringThr().text.find(":42::0"), std::string::npos);
    if (pg()) {
        std::string name;
        EXPECT_EQ(db::EXECSQL_STRING("SELECT current_setting('application_name')", name), 0);
        EXPECT_EQ(name.rfind("Velmora ERP QZ:", 0), 0u);
    }
    EXPECT_TRUE(shown().empty());

    // A source that leads to no database, with no login and no password. The old connection must
    // not survive it: the thread connection, the ownership flag and the instance number have to
    // agree that there is none.
    set_zrodlo("NET:,nowhere,NT=1");
    st::SETCONNECTIONSTR(std::nullopt, std::nullopt);
    EXPECT_EQ(db::thread_connection(), nullptr);
    EXPECT_FALSE(st::has_own_connection());
    EXPECT_EQ(st::LQZOGLOBALADOINST(), 0u);
    set_zrodlo(zrodlo("NT=0"));
    st::SETCONNECTIONSTR(login_, "pw");
    // Messages left by the failed rebuild are dropped, so the last check sees just those of the
    // recovery.
    clear_shown();
    EXPECT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0);
    EXPECT_TRUE(shown().empty());
}

// Two threads each with a connection of their own; the worker never closes the main one.
TEST_P(ConnThread, TwoThreadsEachOpenTheirOwn) {
    ASSERT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0);
    const auto main_id = connection_id();
    // Taken before the worker starts and compared after it ends: the worker's own open and close
    // must not change the main thread's instance number.
    const auto inst = st::LQZOGLOBALADOINST();
    std::int64_t borrowed = 0, own = 0, again = 0, after_close = 0;
    // The start value 9 is neither success (0) nor failure (1), so a result that was never stored
    // cannot pass.
    yeb::BYTE r1 = 9, r2 = 9;
    std::thread worker([&] {
        st::ZamknijPolaczenieWatku();  // borrowing: the main connection is left alone
        db::close_thread();
        // A thread without a connection of its own falls back on the main one, so this gives the
        // main id even after the two closes above.
        borrowed = connection_id();
        r1 = st::CREATEOGLOBALADOCONNECTION();
        own = connection_id();
        r2 = st::CREATEOGLOBALADOCONNECTION();
        again = connection_id();
        st::ZamknijPolaczenieWatku();
        after_close = connection_id();  // back to the main one
    });
    // The worker's results are plain variables without a lock; the join is what makes them ready
    // to be read here.
    worker.join();
    EXPECT_EQ(borrowed, main_id);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
    EXPECT_NE(own, main_id);
    EXPECT_EQ(again, own);
    EXPECT_EQ(after_close, main_id);
    EXPECT_EQ(st::LQZOGLOBALADOINST(), inst);
    EXPECT_EQ(connection_id(), main_id);
    // The same call that left the main connection alone in the worker closes it here, because this
    // thread owns it.
    st::ZamknijPolaczenieWatku();
    EXPECT_EQ(st::LQZOGLOBALADOINST(), 0u);
}

// A failed creation leaves the thread without one and is reported; a later call tries again.
TEST_P(ConnThread, AFailedCreationIsReportedAndTriedAgain) {
    // The main text is shared by the threads and is replaced twice below, so the working one is
    // kept to be put back.
    const auto good = st::GlobalADOConnectString();
    // A driver prefix alone names neither a server nor a database, so opening has to fail.
    st::set_global_ado_connect_string({std::string(st::kDriverPrefix), true});
    std::vector<yeb::BYTE> results;
    std::thread worker([&] {
        results.push_back(st::CREATEOGLOBALADOCONNECTION());  // no connection anywhere
        st::set_global_ado_connect_string(good);
        results.push_back(st::CREATEOGLOBALADOCONNECTION());
        st::ZamknijPolaczenieWatku();
    });
    worker.join();
    EXPECT_EQ(results, (std::vector<yeb::BYTE>{1, 0}));
    // Two calls but one message: the successful second attempt adds nothing.
    ASSERT_EQ(shown_numbers(), std::vector<unsigned>{1219});
    // A failure in a worker is worded "ADO-1", one on the main thread "ADO-2", as the second half
    // of the test checks.
    EXPECT_EQ(shown()[0].args[0].rfind("Błąd połączenia ADO-1: ", 0), 0u);

    clear_shown();
    // This text is complete but leads nowhere. For SQLite the folder is missing too, since opening
    // a missing file in an existing folder could create it.
    st::set_global_ado_connect_string({std::string(st::kDriverPrefix) + "SERVER=" + (pg() ? host_ : "sqlite") +
                                           ";DATABASE=" + (pg() ? "no_such_db" : "/nonexistent/x.yeb") + ";",
                                       true});
    EXPECT_EQ(st::CREATEOGLOBALADOCONNECTION(), 1);
    ASSERT_EQ(shown_numbers(), std::vector<unsigned>{1219});
    EXPECT_EQ(shown()[0].args[0].rfind("Błąd połączenia ADO-2: ", 0), 0u);
    EXPECT_EQ(st::LQZOGLOBALADOINST(), 0u);
    st::set_global_ado_connect_string(good);
    EXPECT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0);
}

// On PostgreSQL the role named in the installation settings is taken while the connection is being
// made; a role that cannot be taken makes the whole creation fail. On SQLite the setting has no
// effect.
TEST_P(ConnThread, TheApplicationRoleIsTakenAndItsFailureReported) {
    if (!pg()) {
        write_installation({{"key", std::string(64, 'a')}, {"application_role", "yeb_app"}});
        EXPECT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0);  // nothing to do on SQLite
        st::WYWOLAJAPPROLE();
        EXPECT_TRUE(shown().empty());
        return;
    }
    auto c = admin();
    // PostgreSQL has no CREATE ROLE IF NOT EXISTS, and roles belong to the whole server and not to
    // one database, so one may remain from an earlier test.
    c->exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'yeb_app') THEN CREATE ROLE yeb_app NOLOGIN; END IF; END $$");
    // An ordinary login can switch only to a role it is a member of.
    ASSERT_TRUE(c->exec("GRANT yeb_app TO " + login_)) << c->last_error().message;
    write_installation({{"key", std::string(64, 'a')}, {"application_role", "yeb_app"}});
    ASSERT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0) << (shown().empty() ? "" : shown()[0].args[0]);
    std::string role;
    EXPECT_EQ(db::EXECSQL_STRING("SELECT current_user", role), 0);
    EXPECT_EQ(role, "yeb_app");
    // Taking the role again while it is already in force must pass without a message.
    st::WYWOLAJAPPROLE();
    EXPECT_TRUE(shown().empty());

    // No role of this name is created here, and the quote inside it tests the quoting of the name
    // as well. The direct call reports message 1219 on a connection that is already open.
    write_installation({{"key", std::string(64, 'a')}, {"application_role", "no\"such"}});
    st::WYWOLAJAPPROLE();
    ASSERT_EQ(shown_numbers(), std::vector<unsigned>{1219});
    // An open connection would be kept and creation would return 0 without trying the role, so it
    // is closed first.
    st::ZamknijPolaczenieWatku();
    clear_shown();
    EXPECT_EQ(st::CREATEOGLOBALADOCONNECTION(), 1);
    EXPECT_EQ(shown_numbers(), std::vector<unsigned>{1219});
    EXPECT_EQ(st::LQZOGLOBALADOINST(), 0u);
}

// A reconnect the database layer makes by itself sets the session up as the first open
// did: read-uncommitted isolation and the application role.
TEST_P(ConnThread, AReconnectKeepsTheIsolationAndTheRole) {
    if (pg()) {
        auto c = admin();
        c->exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'yeb_app') THEN CREATE ROLE yeb_app NOLOGIN; END IF; END $$");
        ASSERT_TRUE(c->exec("GRANT yeb_app TO " + login_)) << c->last_error().message;
        write_installation({{"key", std::string(64, 'a')}, {"application_role", "yeb_app"}});
    }
    ASSERT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0) << (shown().empty() ? "" : shown()[0].args[0]);
    // The first pass looks at the session as it was opened, the second at the one made after the
    // disconnect; both must answer alike.
    for (int reconnected = 0; reconnected < 2; ++reconnected) {
        SCOPED_TRACE(reconnected);
        // Drops the connection beneath the startup code. No creation call follows, so the next
        // statement has to bring it back by itself.
        if (reconnected) db::disconnect_thread();
        std::string v;
        if (pg()) {
            EXPECT_EQ(db::EXECSQL_STRING("SELECT current_user", v), 0);
            EXPECT_EQ(v, "yeb_app");
            EXPECT_EQ(db::EXECSQL_STRING("SHOW transaction_isolation", v), 0);
            // PostgreSQL treats this level as read committed but still reports the level that was
            // asked for, so the setting can be checked.
            EXPECT_EQ(v, "read uncommitted");
        } else {
            EXPECT_EQ(db::EXECSQL_STRING("PRAGMA read_uncommitted", v), 0);
            EXPECT_EQ(v, "1");
        }
    }
    EXPECT_TRUE(shown().empty());
}

// After a disconnect the thread's tables are closed with counter 0; the next use reconnects.
TEST_P(ConnThread, DisconnectThenUseReconnects) {
    ASSERT_EQ(st::CREATEOGLOBALADOCONNECTION(), 0);
    auto& konfig = db::thread_table<dict::KonfigRec>();
    auto& sys = db::thread_table<dict::SystemYebRec>();
    auto& sesje = db::thread_table<dict::SesjeRec>();
    ASSERT_EQ(db::QZCHECKOPEN("", konfig, &db::use_counter<dict::KonfigRec>()), 0);
    ASSERT_EQ(db::QZCHECKOPEN("", sys, &db::use_counter<dict::SystemYebRec>()), 0);
    ASSERT_EQ(db::QZCHECKOPEN("", sesje, &db::use_counter<dict::SesjeRec>()), 0);
    // Three ways to disconnect must have the same effect. Each runs twice, so the second call
    // meets tables that are already closed and must not take a counter below 0.
    for (auto close : {&st::LOGOWANIE_ODLACZODBAZY, &st::API_ODLACZODBAZY, &st::ZamknijWszystkiePliki}) {
        for (int twice = 0; twice < 2; ++twice) close();
        EXPECT_FALSE(konfig.is_open());
        EXPECT_FALSE(sys.is_open());
        EXPECT_EQ(db::use_counter<dict::KonfigRec>(), 0);
        EXPECT_EQ(db::use_counter<dict::SystemYebRec>(), 0);
        ASSERT_EQ(db::QZCHECKOPEN("", konfig, &db::use_counter<dict::KonfigRec>()), 0) << db::FILEERROR();
        // A count of 1 and not 2 shows that the disconnect had set it back to 0 before this open.
        EXPECT_EQ(db::use_counter<dict::KonfigRec>(), 1);
        EXPECT_TRUE(konfig.is_open());
        ASSERT_EQ(db::QZCHECKOPEN("", sys, &db::use_counter<dict::SystemYebRec>()), 0);
        // Reading a row proves that the reopened table works on a live connection, not merely that
        // it is marked open.
        sys.rec.SYS_Numer = 2;
        EXPECT_TRUE(sys.get(0));
        EXPECT_EQ(sys.rec.SYS_Wartosc, "7");
    }
    EXPECT_FALSE(sesje.is_open());  // the close-all closed it too
    // The close-all walks the tables the thread has: one that no close names is closed too.
    ASSERT_NE(db::open_table<dict::WalNagRec>(), nullptr) << db::FILEERROR();
    // The test has used four tables on this thread, the already closed sesje among them. Others
    // may add to the number, hence a lower bound.
    EXPECT_GE(st::close_all_table_count(), 4u);
    EXPECT_FALSE(db::thread_table<dict::WalNagRec>().is_open());
    EXPECT_EQ(db::use_counter<dict::WalNagRec>(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnThread, ::testing::Values(db::Engine::sqlite, db::Engine::postgres), engine_name);

}  // namespace

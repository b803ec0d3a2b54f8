// Database checks on both engines: a good database passes; wrong system rows, a
// case-sensitive collation or a missing company number fail with their messages.
#include <gtest/gtest.h>

#include <cctype>

#include "platform/db/error.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/frame/frame.hpp"
#include "procs/startup/connection_strings.hpp"
#include "procs/startup/database_checks.hpp"
#include "procs/startup/tests/conn_fixture.hpp"
#include "shared/configuration_group.hpp"

namespace db = yeb::db;
namespace st = yeb::startup;
namespace dict = yeb::dict;
using yeb::shared::Grupa_konfiguracji;
using namespace conn_test;

namespace {

class ConnChecks : public ConnDb {
protected:
    void SetUp() override {
        ConnDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        connect();
    }
    void connect() {
        set_zrodlo(zrodlo("NT=0"));
        st::SETCONNECTIONSTR(login_, "pw");
        ASSERT_TRUE(st::open_file_driver_connection(true)) << db::FILEERROR();
    }
    // Tables read the rows anew on a fresh connection.
    void reconnect() {
        db::thread_table<dict::SystemYebRec>().close();
        db::use_counter<dict::SystemYebRec>() = 0;
        ASSERT_TRUE(st::open_file_driver_connection(true));
    }
    yeb::LONG firma() const {
        return Grupa_konfiguracji::read([](const Grupa_konfiguracji& g) { return g.FirmaId; });
    }
};

TEST_P(ConnChecks, AGoodDatabasePasses) {
    EXPECT_EQ(st::SPRAWDZBAZE(), 1);
    EXPECT_EQ(st::SPRAWDZKOLEJNOSCSORTOWANIA(0), 1);
    EXPECT_EQ(st::POBIERZ_FIRMAID(), 1);
    EXPECT_EQ(firma(), 7);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(db::thread_table<dict::SystemYebRec>().is_open());  // left open
}

TEST_P(ConnChecks, SystemRowsDecideWhetherTheDatabaseIsServed) {
    const std::string word(st::database_type_word(GetParam()));
    std::string lower = word;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    struct Case {
        const char* name;
        std::optional<std::string> type, version;
        st::ProgramVersion program;
        unsigned message;  // 0 = passes
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"type with trailing blanks", word + "   ", "12.1", {"12", "1.0"}, 0, {}},
        {"type in another case", lower, "12.1", {"12", "1.0"}, 5005, {}},
        {"another engine's word", std::string("MSSQL"), "12.1", {"12", "1.0"}, 5005, {}},
        {"no type row", std::nullopt, "12.1", {"12", "1.0"}, 5008, {"Brak typu bazy."}},
        {"no version row", word, std::nullopt, {"12", "1.0"}, 5008, {"Brak wersji bazy."}},
        {"three-part version", word, "12.1.0", {"12", "1.0"}, 5201, {"12.1.0", "12.1"}},
        {"older database", word, "12.0", {"12", "1.7"}, 5201, {"12.0", "12.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type) set_system_row(dict::kSystemType, *c.type); else delete_system_row(dict::kSystemType);
        if (c.version) set_system_row(dict::kSystemVersion, *c.version); else delete_system_row(dict::kSystemVersion);
        st::set_program_version(c.program);
        reconnect();
        clear_shown();
        EXPECT_EQ(st::SPRAWDZBAZE(), c.message == 0 ? 1 : 0);
        auto s = shown();
        if (c.message == 0) {
            EXPECT_TRUE(s.empty());
        } else {
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0].number, c.message);
            for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(s[0].args[i], c.args[i]);
        }
    }
    yeb::frame::refuse("SprawdzBaze", true);
    EXPECT_EQ(st::SPRAWDZBAZE(), 0);
    yeb::frame::clear_refusals();
}

TEST_P(ConnChecks, ACaseSensitiveCollationIsRefused) {
    auto c = admin();
    ASSERT_TRUE(c->exec("DROP TABLE YEB.SYSTEMYEB"));
    ASSERT_TRUE(c->exec(pg() ? "CREATE TABLE yeb.systemyeb (sys_numer integer PRIMARY KEY, sys_wartosc varchar(255) COLLATE \"C\")"
                             : "CREATE TABLE YEB.SYSTEMYEB (SYS_Numer INTEGER PRIMARY KEY, SYS_Wartosc TEXT)"))
        << c->last_error().message;
    EXPECT_EQ(st::SPRAWDZKOLEJNOSCSORTOWANIA(0), 0);
    EXPECT_EQ(shown_numbers(), std::vector<unsigned>{1034});

    clear_shown();
    ASSERT_TRUE(c->exec("DROP TABLE YEB.SYSTEMYEB"));
    EXPECT_EQ(st::SPRAWDZKOLEJNOSCSORTOWANIA(0), 0);  // no table to probe: an ADO failure
    ASSERT_EQ(shown_numbers(), std::vector<unsigned>{1219});
    EXPECT_EQ(shown()[0].args[0].rfind("Błąd połączenia ADO: ", 0), 0u);
    EXPECT_EQ(shown()[0].args[0].find("pw"), std::string::npos);
}

TEST_P(ConnChecks, CompanyNumber) {
    for (std::string stored : {"12", "x1", ""}) {
        SCOPED_TRACE(stored);
        if (stored.empty()) delete_system_row(dict::kSystemCompany); else set_system_row(dict::kSystemCompany, stored);
        Grupa_konfiguracji::update([](auto& g) { g.FirmaId = 99; });
        reconnect();
        clear_shown();
        EXPECT_EQ(st::POBIERZ_FIRMAID(), stored == "12" ? 1 : 0);
        EXPECT_EQ(firma(), stored == "12" ? 12 : 0);
        EXPECT_EQ(shown_numbers(), stored.empty() ? std::vector<unsigned>{5008} : std::vector<unsigned>{});
        if (stored.empty()) {
            EXPECT_EQ(shown()[0].args[0], "Brak numeru bazy.");
        }
    }
}

TEST_P(ConnChecks, OneValueQueryAndDriverCommands) {
    yeb::Untyped v("old");
    EXPECT_EQ(st::GETSQL_STRING("SELECT SYS_Wartosc FROM YEB.SYSTEMYEB WHERE SYS_Numer = 2", v, std::nullopt), 1);
    EXPECT_EQ(v, "7");
    EXPECT_EQ(st::GETSQL_STRING("SELECT nonsense FROM nowhere", v, 1), 0);
    EXPECT_EQ(v, "7");

    db::thread_table<dict::SystemYebRec>().close();
    db::use_counter<dict::SystemYebRec>() = 0;
    EXPECT_EQ(st::SENDTODRV("UPDATE YEB.SYSTEMYEB SET SYS_Wartosc = SYS_Wartosc WHERE 1 = 0   "), "0");
    EXPECT_EQ(db::use_counter<dict::SystemYebRec>(), 1);  // opened, then raised once
    EXPECT_TRUE(db::thread_table<dict::SystemYebRec>().is_open());
    EXPECT_EQ(st::SENDTODRV("UPDATE YEB.SYSTEMYEB SET SYS_Wartosc = SYS_Wartosc WHERE 1 = 0"), "0");
    EXPECT_EQ(db::use_counter<dict::SystemYebRec>(), 2);
    std::string bad = st::SENDTODRV("UPDATE YEB.NoSuchTable SET x = 1");
    EXPECT_NE(bad, "0");
    EXPECT_FALSE(bad.empty());
    EXPECT_TRUE(shown().empty());

    // No connection at all: SYSTEMYEB cannot be opened and nothing is sent.
    db::thread_table<dict::SystemYebRec>().close();
    db::use_counter<dict::SystemYebRec>() = 0;
    db::close_main();
    EXPECT_EQ(st::SENDTODRV("UPDATE YEB.SYSTEMYEB SET SYS_Wartosc = 'x'"), "90");
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnChecks, ::testing::Values(db::Engine::sqlite, db::Engine::postgres), engine_name);

}  // namespace

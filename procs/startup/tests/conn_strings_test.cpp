// Connection strings: source texts -> every connection text, and the engine connection
// opened from them on both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/db/session.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/db/sql.hpp"
#include "platform/os/env.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/fixed.hpp"
#include "platform/text/utf8.hpp"
#include "procs/startup/connection_strings.hpp"
#include "procs/startup/connection_strings_text.hpp"
#include "procs/startup/stored_logins.hpp"
#include "procs/startup/tests/conn_fixture.hpp"
#include "shared/configuration_group.hpp"

namespace db = yeb::db;
namespace st = yeb::startup;
namespace ct = yeb::startup::conntext;
using yeb::shared::Grupa_konfiguracji;
using namespace conn_test;

namespace {

const std::string P(st::kDriverPrefix);

std::string suffix() {
    return ";Application Name = Velmora ERP QZ:" + std::to_string(yeb::rt::thread_number()) + ":0:0::0";
}

struct Block {
    std::string dsn, dsnzb, serwer, baza;
};
Block block() {
    return Grupa_konfiguracji::read([](const Grupa_konfiguracji& g) {
        return Block{g.PolaczenieBazy.DSN.str(), g.PolaczenieBazy.DSNZbudowany.str(), g.PolaczenieBazy.Serwer.str(),
                     g.PolaczenieBazy.Baza.str()};
    });
}

void build(const std::string& zrodlo, std::optional<std::string> login = std::nullopt,
           std::optional<std::string> password = std::nullopt) {
    Grupa_konfiguracji::reset();
    Grupa_konfiguracji::update([&](auto& g) { g.PolaczenieBazy.Zrodlo = zrodlo; });
    st::SETCONNECTIONSTR(login, password);
}

}  // namespace

// Source texts of SQL Server form give exactly the texts the other modules read.
TEST(ConnectionStrings, SourceTextsGiveEveryText) {
    struct Case {
        const char* name;
        std::string zrodlo;
        std::optional<std::string> login, password;
        std::string options;  // the DSN from SERVER on; "" = every DSN empty
        std::string serwer, baza;
    };
    const std::vector<Case> cases = {
        {"windows login", "NET:Firma,SQL01,NT=1", {}, {}, "SERVER=SQL01;DATABASE=Firma;TRUSTED_CONNECTION=Yes;", "SQL01", "Firma"},
        {"no mode is a windows login", "NET:Firma,SQL01", {}, {}, "SERVER=SQL01;DATABASE=Firma;TRUSTED_CONNECTION=Yes;", "SQL01", "Firma"},
        {"prefix in any case", "net:Firma,SQL01,NT=2", {}, {}, "SERVER=SQL01;DATABASE=Firma;TRUSTED_CONNECTION=Yes;", "SQL01", "Firma"},
        {"quoted element with a comma, blanks, mode in lower case", "NET:\"Firma, Nowa\",  SQL01  ,nt=0  ", "sa", "tajne",
         "SERVER=SQL01;DATABASE=Firma, Nowa;TRUSTED_CONNECTION=No;UID=sa;PWD={tajne};", "SQL01", "Firma, Nowa"},
        {"single quotes", "NET:'Firma',  'SQL 01',NT=0", "sa", "x", "SERVER=SQL 01;DATABASE=Firma;TRUSTED_CONNECTION=No;UID=sa;PWD={x};", "SQL 01", "Firma"},
        {"arguments lose trailing blanks and are cut to 50", "NET:Firma,SQL01,NT=0", "sa   ", std::string(60, 'p'),
         "SERVER=SQL01;DATABASE=Firma;TRUSTED_CONNECTION=No;UID=sa;PWD={" + std::string(50, 'p') + "};", "SQL01", "Firma"},
        {"odd characters cannot add options", "NET:\"Fi;rma=1\",SQL01,NT=0", "a;UID=x", "p}w;X=1",
         "SERVER=SQL01;DATABASE={Fi;rma=1};TRUSTED_CONNECTION=No;UID={a;UID=x};PWD={p}}w;X=1};", "SQL01", "Fi;rma=1"},
        {"closing quote followed by text swallows the rest", "NET:\"Firma\"x,SQL01,NT=0", "sa", "x", "", "", ""},
        {"empty database", "NET:,SQL01,NT=0", "sa", "x", "", "", ""},
        {"no server", "NET:Firma", "sa", "x", "", "", ""},
        {"no NET: prefix", "Firma,SQL01,NT=1", {}, {}, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.zrodlo, c.login, c.password);
        Block b = block();
        const std::string dsn = c.options.empty() ? "" : ",,,," + c.options;
        EXPECT_EQ(b.dsnzb, dsn);
        EXPECT_EQ(b.dsn, dsn);
        EXPECT_EQ(st::Connect_DSN2().text, dsn);
        EXPECT_EQ(st::Connect_DSN3().text, dsn);
        EXPECT_EQ(st::CONNECT_DSN1_THR().text, dsn);
        EXPECT_EQ(b.serwer, c.serwer);
        EXPECT_EQ(b.baza, c.baza);
        EXPECT_EQ(st::GlobalADOConnectString().text, P + c.options + suffix());
        EXPECT_EQ(st::KonfiguracjaADOConnectString().text, yeb::text::cut(P + P + c.options + suffix(), st::kAdoWidth));
        EXPECT_TRUE(st::GlobalADOConnectString().whole);
        if (!c.options.empty()) {
            // What the engine opens is what the text says, value for value.
            ct::Options o;
            ASSERT_TRUE(ct::parse_options(st::GlobalADOConnectString().text, o));
            EXPECT_EQ(ct::option(o, "DATABASE"), c.baza);
            if (c.login) {
                EXPECT_EQ(ct::option(o, "UID"), std::string(ct::rtrim(*c.login)));
                EXPECT_EQ(ct::option(o, "PWD"), c.password->substr(0, 50));
            }
            EXPECT_EQ(o.size(), c.login ? 8u : 6u);
        }
    }
}

TEST(ConnectionStrings, ReadingTheDsnBack) {
    Grupa_konfiguracji::reset();
    std::string server = "s", database = "d";
    yeb::BYTE trusted = 7;
    yeb::LONG port = 99;
    EXPECT_EQ(st::POBIERZSERWERBAZANT_MSSQL(server, database, trusted, &port), 0);
    EXPECT_EQ(server + database + std::to_string(trusted) + std::to_string(port), "sd799");

    build("NET:Firma,SQL01,NT=1");
    EXPECT_EQ(st::POBIERZSERWERBAZANT_MSSQL(server, database, trusted, &port), 1);
    EXPECT_EQ(server, "SQL01");
    EXPECT_EQ(database, "Firma");
    EXPECT_EQ(trusted, 1);
    EXPECT_EQ(port, 99);  // no PORT= leaves it as the caller set it

    Grupa_konfiguracji::update([](auto& g) { g.PolaczenieBazy.DSN = ",,,,SERVER=h;DATABASE=b;TRUSTED_CONNECTION=no;PORT=5433;"; });
    EXPECT_EQ(st::POBIERZSERWERBAZANT_MSSQL(server, database, trusted, nullptr), 1);
    EXPECT_EQ(trusted, 0);
    EXPECT_EQ(st::POBIERZSERWERBAZANT_MSSQL(server, database, trusted, &port), 1);
    EXPECT_EQ(port, 5433);
}

// The user of a registered SOURCE travels through the entry's text into the DSN, the ADO
// strings and what the engine opens; a password in the SOURCE is never kept.
TEST(ConnectionStrings, TheRegisteredUserReachesTheEngine) {
    struct Case {
        std::string source;  // as given to yebdb register
        std::string entry;   // the known database's text
        std::string uid;     // in the DSN; "" = none
        std::string engine;  // what the connection opens
    };
    const std::vector<Case> cases = {
        {"postgresql://ala@/firma?host=/tmp/pg/run", "NET:firma,/tmp/pg/run,NT=1,ala", "ala",
         "postgresql:///firma?host=%2Ftmp%2Fpg%2Frun&user=ala"},
        {"postgresql://ala:tajne@db1:5433/firma", "NET:firma,db1:5433,NT=1,ala", "ala",
         "postgresql:///firma?host=db1&port=5433&user=ala"},
        {"postgresql:///firma?host=db1&user=ala", "NET:firma,db1,NT=1,ala", "ala", "postgresql:///firma?host=db1&user=ala"},
        {"postgresql://a%3Bb%2Cc@db1/firma", "NET:firma,db1,NT=1,\"a;b,c\"", "a;b,c",
         "postgresql:///firma?host=db1&user=a%3Bb%2Cc"},
        {"postgresql:///firma?host=db1", "NET:firma,db1", "", "postgresql:///firma?host=db1"},
        {"sqlite:/data/demo.yeb", "NET:/data/demo.yeb,sqlite", "", "sqlite:/data/demo.yeb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto entry = yeb::ext::connection_text_for_source(c.source);
        ASSERT_TRUE(entry);
        EXPECT_EQ(*entry, c.entry);
        EXPECT_EQ(entry->find("tajne"), std::string::npos);
        build(*entry);
        ct::Options dsn, ado;
        ASSERT_TRUE(ct::parse_options(st::CONNECT_DSN1_THR().text, dsn));
        ASSERT_TRUE(ct::parse_options(st::GlobalADOConnectString().text, ado));
        EXPECT_EQ(ct::option(dsn, "TRUSTED_CONNECTION"), "Yes");
        EXPECT_EQ(ct::option(dsn, "UID").value_or(""), c.uid);
        EXPECT_EQ(ct::option(ado, "UID").value_or(""), c.uid);
        EXPECT_FALSE(ct::option(dsn, "PWD"));
        for (const auto& text : {st::CONNECT_DSN1_THR(), st::GlobalADOConnectString()}) {
            st::EngineConnection e;
            ASSERT_TRUE(st::engine_connection(text, e, nullptr));
            EXPECT_EQ(e.source, c.engine);
        }
    }
    // A SQL login names its own login: the entry's user gives way to it.
    build("NET:firma,db1,NT=0,ala", "sa", "x");
    ct::Options dsn;
    ASSERT_TRUE(ct::parse_options(st::CONNECT_DSN1_THR().text, dsn));
    EXPECT_EQ(ct::option(dsn, "UID"), "sa");
    EXPECT_EQ(std::count_if(dsn.begin(), dsn.end(), [](const auto& o) { return o.first == "UID"; }), 1);
}

TEST(ConnectionStrings, AnApplicationNameIsEscapedAndACutTextIsNeverOpened) {
    build("NET:Firma,SQL01,NT=0", "sa", "x");
    Grupa_konfiguracji::update([](auto& g) { g.OperatorIdent = "a;b=c"; });
    EXPECT_EQ(st::application_name_suffix(3), ";Application Name = {Velmora ERP QZ:3:0:0:a;b=c:0}");

    // A password that reaches past the ADO string's width.
    build("NET:" + std::string(120, 'd') + ",SQL01,NT=0", "sa", std::string(50, 'p'));
    auto g = st::GlobalADOConnectString();
    EXPECT_EQ(yeb::text::char_count(g.text), st::kAdoWidth);
    EXPECT_FALSE(g.whole);
    st::EngineConnection c;
    std::string why;
    EXPECT_FALSE(st::engine_connection(g, c, &why));
    EXPECT_EQ(why.find(std::string(50, 'p')), std::string::npos);
    EXPECT_TRUE(st::CONNECT_DSN1_THR().whole);  // the DSN's width holds it
}

class ConnStrings : public ConnDb {};

// The engine connection opened from the texts, for each kind of login.
TEST_P(ConnStrings, EngineConnectionFromEachKindOfLogin) {
    yeb::startup::AESQZClass aes;
    add_login(1, login_, aes.SZYFRUJ("basic;pw}"));
    add_login(2, login_, aes.SZYFRUJ("ado=pw"));
    struct Case {
        const char* name;
        std::string mode;
        std::optional<std::string> login, password;
        std::string uid, pwd;  // in the DSN; "" = trusted
        std::string ado_pwd;
    };
    const std::vector<Case> cases = {
        {"stored logins", "NT=0", {}, {}, login_, "basic;pw}", "ado=pw"},
        {"login argument", "NT=0", login_, "arg", login_, "arg", "arg"},
        {"trusted", "NT=1", {}, {}, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(zrodlo(c.mode), c.login, c.password);
        ct::Options dsn, ado;
        ASSERT_TRUE(ct::parse_options(st::CONNECT_DSN1_THR().text, dsn));
        ASSERT_TRUE(ct::parse_options(st::GlobalADOConnectString().text, ado));
        if (c.uid.empty()) {
            EXPECT_EQ(ct::option(dsn, "TRUSTED_CONNECTION"), "Yes");
            EXPECT_FALSE(ct::option(dsn, "UID"));
        } else {
            EXPECT_EQ(ct::option(dsn, "UID"), c.uid);
            EXPECT_EQ(ct::option(dsn, "PWD"), c.pwd);
            EXPECT_EQ(ct::option(ado, "PWD"), c.ado_pwd);
        }
        st::EngineConnection e;
        ASSERT_TRUE(st::engine_connection(st::GlobalADOConnectString(), e, nullptr));
        EXPECT_EQ(e.options.application_name, "Velmora ERP QZ:" + std::to_string(yeb::rt::thread_number()) + ":0:0::0");
        ASSERT_TRUE(db::open_main(e.source, e.options)) << db::FILEERROR();
        std::string v;
        EXPECT_EQ(db::EXECSQL_STRING("SELECT SYS_Wartosc FROM YEB.SYSTEMYEB WHERE SYS_Numer = 2", v), 0);
        EXPECT_EQ(v, "7");
        db::close_main();
        ASSERT_TRUE(st::open_file_driver_connection(true)) << db::FILEERROR();
        db::close_main();
    }
}

// Unreadable stored logins leave no bootstrap credential in any text, and nothing opens.
TEST_P(ConnStrings, UnreadableStoredLoginsClearTheTexts) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        if (variant == 0)
            write_installation({{"key", std::string(64, 'a')}});  // no bootstrap login
        else
            write_default_installation();
        if (variant == 1) admin()->exec("DROP TABLE YEB.Loginy");
        clear_shown();
        build(zrodlo("NT=0"));
        EXPECT_EQ(block().dsn, "");
        EXPECT_EQ(st::CONNECT_DSN1_THR().text, "");
        EXPECT_EQ(st::GlobalADOConnectString().text, P + suffix());
        EXPECT_EQ(st::GlobalADOConnectString().text.find("start;pw"), std::string::npos);
        EXPECT_FALSE(st::open_file_driver_connection(true));
        EXPECT_TRUE(shown().empty());  // a failing query shows nothing
    }
}

TEST_P(ConnStrings, StoredLoginsAreReadDecryptedAndCut) {
    yeb::startup::AESQZClass aes;
    add_login(2, "ado", aes.SZYFRUJ("ado-pw"));
    add_login(7, "other", aes.SZYFRUJ("x"));
    std::string blob = aes.SZYFRUJ("tampered");
    blob[blob.size() - 1] = blob.back() == '0' ? '1' : '0';
    add_login(3, "offl", blob);
    yeb::startup::DaneLogowaniaClass o;
    o.CONSTRUCT();
    build(zrodlo("NT=1"));  // a usable main ADO string
    ASSERT_EQ(o.POBIERZDANEZBAZY(), 1);
    yeb::CString l, p;
    o.PODAJDANEPODSTAWOWE(l, p);
    EXPECT_EQ(l + "|" + p, "|");
    o.PODAJDANEADO(l, p);
    EXPECT_EQ(l + "|" + p, "ado|ado-pw");
    o.PODAJDANEOFFL(l, p);
    EXPECT_EQ(l + "|" + p, "offl|");  // a changed blob does not decrypt

    admin()->exec("DELETE FROM YEB.Loginy");
    add_login(1, std::string(120, 'l'), aes.SZYFRUJ(std::string(110, 'q')));
    ASSERT_EQ(o.POBIERZDANEZBAZY(), 1);
    o.PODAJDANEPODSTAWOWE(l, p);
    EXPECT_EQ(l, std::string(100, 'l'));
    EXPECT_EQ(p, std::string(100, 'q'));
    o.PODAJDANEADO(l, p);
    EXPECT_EQ(l + "|" + p, "|");

    // Two rows of one type: the pair of the row read last, login and password together.
    admin()->exec("DELETE FROM YEB.Loginy");
    add_login(1, "first", aes.SZYFRUJ("first-pw"));
    add_login(1, "second", aes.SZYFRUJ("second-pw"));
    ASSERT_EQ(o.POBIERZDANEZBAZY(), 1);
    o.PODAJDANEPODSTAWOWE(l, p);
    EXPECT_TRUE((l == "first" && p == "first-pw") || (l == "second" && p == "second-pw")) << l;

    // An unusable main string: message 1219 with the step, the pairs empty.
    yeb::shared::Grupa_konfiguracji::update([](auto& g) { g.PolaczenieBazy.Zrodlo = "NET:x,sqlite,NT=1"; });
    st::set_global_ado_connect_string({P + "SERVER=sqlite;DATABASE=/nonexistent/x.yeb;", true});
    clear_shown();
    EXPECT_EQ(o.POBIERZDANEZBAZY(), 0);
    ASSERT_EQ(shown_numbers(), std::vector<unsigned>{1219});
    EXPECT_EQ(shown()[0].args[0].rfind("Błąd połączenia ADO-2: ", 0), 0u);
    o.PODAJDANEPODSTAWOWE(l, p);
    EXPECT_EQ(l + "|" + p, "|");
    o.DESTRUCT();
}

// A reader during refreshes gets an empty pair or the whole new one, never a mix.
TEST_P(ConnStrings, ReadersDuringRefreshesSeeWholePairs) {
    yeb::startup::AESQZClass aes;
    add_login(1, "basic", aes.SZYFRUJ("basic-password"));
    yeb::startup::DaneLogowaniaClass o;
    o.CONSTRUCT();
    build(zrodlo("NT=1"));
    const auto text = st::GlobalADOConnectString();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, seen{0};
    std::thread reader([&] {
        yeb::CString l, p;
        while (!stop) {
            o.PODAJDANEPODSTAWOWE(l, p);
            if (!((l.empty() && p.empty()) || (l == "basic" && p == "basic-password"))) ++bad;
            if (!l.empty()) ++seen;
        }
    });
    std::thread second([&] {
        st::set_global_ado_connect_string(text);
        for (int i = 0; i < 5; ++i) o.POBIERZDANEZBAZY();
    });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(o.POBIERZDANEZBAZY(), 1);
    second.join();
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnStrings, ::testing::Values(db::Engine::sqlite, db::Engine::postgres), engine_name);

// Passwords, policy, database choice, the login window and the first administrator.
// Database cases run on SQLite and, with YEB_TEST_PG set, on PostgreSQL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/ext/database_collection.hpp"
#include "platform/ext/legacy_password.hpp"
#include "platform/frame/frame.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/store/settings.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/headless.hpp"
#include "procs/dictionaries/hex.hpp"
#include "procs/startup/message_catalogue.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "shared/configuration_group.hpp"

namespace L = yeb::login;
namespace db = yeb::db;
namespace dict = yeb::dict;
namespace fs = std::filesystem;
using yeb::CString;
using yeb::LONG;
using yeb::SHORT;
using Group = yeb::shared::Grupa_konfiguracji;

namespace {

// Card dates are written relative to this day and set_up freezes the clock at 10:00 on it, so
// password ages such as 29 or 30 days come out the same whenever the tests run.
const LONG kToday = yeb::time::day_number(2024, 5, 10);

std::string tmp_dir() { return db::testing::test_folder(); }

// What every case starts from: no operator, fixed day, recorded pauses and messages.
struct Common {
    std::shared_ptr<yeb::msg::ScriptedPresenter> messages = std::make_shared<yeb::msg::ScriptedPresenter>();
    std::vector<int> pauses;
    // The config_variable hook reads these two at call time through the captured this, so a case
    // may change them after set_up and the next policy check sees the new values.
    std::string level = "0", days = "0";

    // Puts process-wide state (settings folder, configuration group, clock, hooks, failure counts)
    // back to a known start. A case that skipped it would inherit the operator or database name
    // left by the case before it.
    void set_up() {
        static std::atomic<int> n{0};
        // The process id keeps parallel test processes apart and the counter keeps the cases of
        // one process apart. The folder is removed first because a process id can come round
        // again.
        const std::string home = tmp_dir() + "/login_home_" + std::to_string(getpid()) + "_" + std::to_string(n++);
        fs::remove_all(home);
        setenv("YEB_HOME", home.c_str(), 1);
        Group::reset();
        yeb::rt::G_SOPEPASS.wipe();
        yeb::rt::APPLICATIONID.set("Test");
        yeb::rt::QZAPIACTIVE = 0;
        yeb::rt::set_command_line({});
        yeb::time::set_fixed_now(kToday, yeb::time::clock_value(10, 0, 0));
        yeb::startup::ZaladujDefinicjeKomunikatow();
        yeb::msg::set_presenter(messages);
        L::reset_neighbours();
        L::reset_failures();
        auto& nb = L::neighbours();
        nb.pause = [this](int ms) { pauses.push_back(ms); };
        // Only numbers 2142 and 2143 are answered from the fixture. Any other number gets the
        // caller's own fallback, as if nothing had been configured.
        nb.config_variable = [this](SHORT number, const std::string& fallback, const std::string&) {
            return number == 2142 ? level : number == 2143 ? days : fallback;
        };
        nb.set_connection_str = [] {};
        nb.disconnect_login_tables = [] {};
    }
    void tear_down() {
        // The hooks hold a pointer to this fixture, so they have to be replaced before it is
        // destroyed; a later call through them would otherwise reach a dead object.
        L::reset_neighbours();
        yeb::ui::set_backend(nullptr);
        yeb::msg::set_presenter(nullptr);
        yeb::time::use_system_clock();
    }
    // Windows on the headless backend; messages still come to the recording presenter.
    std::shared_ptr<yeb::ui::HeadlessBackend> headless() {
        auto hl = std::make_shared<yeb::ui::HeadlessBackend>();
        yeb::ui::set_backend(hl);
        yeb::msg::set_presenter(messages);
        return hl;
    }
    // Returns the message numbers in the order they were shown. Comparing the whole list also
    // proves that no further message appeared.
    std::vector<yeb::ULONG> shown() const {
        std::vector<yeb::ULONG> v;
        for (const auto& m : messages->shown()) v.push_back(m.number);
        return v;
    }
};

// Builds a card in memory only; add_card stores it. The current format gets a digest and a
// password date of yesterday. The old format leaves the date alone and encodes the upper-cased
// password with the card's type 128 and its key, so "haslo" and "HASLO" give the same stored form.
dict::OpeKartyRec card_of(const std::string& ident, const std::string& password, bool current_format) {
    dict::OpeKartyRec c;
    c.Ope_GIDTyp = 128;
    c.Ope_Ident = ident;
    c.Ope_Klucz = "Qx";
    if (current_format) {
        c.Ope_Haslo = L::ZAKODUJHASLOSHA256(password);
        c.Ope_DataHasla = kToday - 1;
    } else {
        c.Ope_Haslo = yeb::ext::Zakoduj_haslo(128, yeb::text::upper(password), 3, c.Ope_Klucz);
    }
    return c;
}

// --- digests and encoders --------------------------------------------------------------

TEST(Digest, PublishedValuesAndCodePage) {
    struct Case {
        std::string password, digest;
    } cases[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        // windows-1250 bytes, not UTF-8
        {"Zażółć gęślą jaźń", "03D621FB3D8F5372CD933FFF51BA78E02339E90230A18C9296F9868543071006"},
    };
    for (const auto& c : cases) EXPECT_EQ(L::ZAKODUJHASLOSHA256(c.password), c.digest) << c.password;
    const std::string p64(64, 'x');
    // Only the first 64 characters are hashed: the 68 characters of p64 plus "tail" give the same
    // digest as p64 alone.
    EXPECT_EQ(L::ZAKODUJHASLOSHA256(p64 + "tail"), L::ZAKODUJHASLOSHA256(p64));
    // The explicit length 7 keeps the zero byte and "def" in the string; a bare literal would stop
    // at the zero byte and the comparison would prove nothing. The digest itself ends at that
    // byte, while the blank in the next check does count.
    EXPECT_EQ(L::ZAKODUJHASLOSHA256(std::string("abc\0def", 7)), L::ZAKODUJHASLOSHA256("abc"));
    EXPECT_NE(L::ZAKODUJHASLOSHA256("abc "), L::ZAKODUJHASLOSHA256("abc"));
    EXPECT_EQ(L::ZAKODUJHASLOSHA256("ok 🙂"), "");  // no byte of the code page
}

TEST(Digest, ReversibleEncoder) {
    // The text has 9 characters, 2 of them trailing blanks that are dropped. Each of the other 7
    // becomes two hex digits, so the first non-digit stands at position 14 of a result that is
    // filled with blanks to 100.
    const std::string enc = L::ZAKODUJHASLO("Łódź 12  ");
    ASSERT_EQ(enc.size(), 100u);
    EXPECT_EQ(enc.find_first_not_of("0123456789ABCDEF"), 14u);  // 7 characters, then blanks
    EXPECT_EQ(L::ODKODUJHASLO(enc), yeb::text::pad("Łódź 12", 100));
    EXPECT_EQ(L::ZAKODUJHASLO("   "), std::string(100, ' '));
    EXPECT_EQ(L::ODKODUJHASLO(std::string(100, ' ')), std::string(100, ' '));
    // Five digits are two whole pairs and a lone digit, so they decode to the same two characters
    // as the first four.
    EXPECT_EQ(L::ODKODUJHASLO(enc.substr(0, 5)), L::ODKODUJHASLO(enc.substr(0, 4)));  // odd digit ignored
    // The 100 places hold 50 pairs, so of 60 letters only the first 50 come back.
    EXPECT_EQ(yeb::text::clip(L::ODKODUJHASLO(L::ZAKODUJHASLO(std::string(60, 'a')))), std::string(50, 'a'));
}

TEST(Hex, ByteAndLong) {
    namespace D = yeb::dictionaries;
    EXPECT_EQ(D::QZBHEX(10), "0A");
    EXPECT_EQ(D::QZBHEX(255), "FF");
    // QZHEX gives eight digits with leading zeros and shows a negative number as its 32-bit two's
    // complement, hence eight F digits for -1.
    EXPECT_EQ(D::QZHEX(-1), "FFFFFFFF");
    EXPECT_EQ(D::QZHEX(0x1A2B), "00001A2B");
}

// format x case x trailing blanks x the 64-byte cut
TEST(PorownajHaslo, FormatCaseBlanksCut) {
    // Exactly 60 + 4 = 64 characters, so the "xyz" typed after it falls beyond the cut and the
    // password still matches, although the buffer keeps all 67 characters.
    const std::string long64 = std::string(60, 'k') + "Abcd";
    struct Case {
        bool current;
        std::string stored_from, typed;
        bool match;
        std::string buffer_after;
    } cases[] = {
        {true, "Tajne1", "Tajne1", true, "Tajne1"},
        {true, "TAJNE1", "tajne1", false, "tajne1"},   // current format: exact
        {true, "Tajne1", "Tajne1 ", false, "Tajne1 "}, // a trailing blank is hashed
        {true, long64, long64 + "xyz", true, long64 + "xyz"},
        {true, "Zażółć", "Zażółć", true, "Zażółć"},
        {false, "TAJNE", "tajne", true, "TAJNE"},      // old format: upper-cased first
        {false, "TAJNE", "Tajne", true, "TAJNE"},
        {false, "TAJNE", "tajne  ", true, "TAJNE  "},  // trailing blanks do not count
        {false, "żółw", "ŻÓŁW", true, "ŻÓŁW"},
        {false, "TAJNE", "tajny", false, "TAJNY"},
    };
    for (const auto& c : cases) {
        const dict::OpeKartyRec card = card_of("JAN", c.stored_from, c.current);
        // PorownajHaslo may rewrite the buffer it is given, so each row works on a copy. For an
        // old-format card the buffer comes back upper-cased even when the password is wrong:
        // "tajny" fails and still returns as "TAJNY".
        std::string buf = c.typed;
        EXPECT_EQ(L::PorownajHaslo(buf, 128, card), c.match) << c.stored_from << " / " << c.typed;
        EXPECT_EQ(buf, c.buffer_after);
    }
    dict::OpeKartyRec empty_card;  // a failed digest never matches, not even an empty stored form
    // A password date marks the card as current format, so the typed text is hashed. The digest of
    // this text is empty and so is the stored form; plain equality would let the operator in.
    empty_card.Ope_DataHasla = kToday;
    std::string pw = "ok 🙂";
    EXPECT_FALSE(L::PorownajHaslo(pw, 128, empty_card));
}

// --- policy ----------------------------------------------------------------------------

class Policy : public ::testing::Test, protected Common {
protected:
    void SetUp() override { set_up(); }
    void TearDown() override { tear_down(); }
};

// The rows fix both the codes and their order: 1 for an empty password, 3 for the old format, 2
// for a weak one, 4 for an expired one. Levels 0 and 3 accept even an empty password.
TEST_F(Policy, LevelsAndStates) {
    const std::string strong = "Mocne#Haslo1";
    struct Case {
        std::string level, days;
        std::string password;
        bool old_format;
        // Expiry is reached when the age equals the configured days: with 30 days, an age of 29
        // passes and 30 is refused. At level 2 a setting of 0 days refuses a password set today,
        // since 0 has already reached 0.
        LONG set_days_ago;
        bool exempt;
        int passes;
        int state;  // bNumerBledu afterwards (starts at 9)
    } cases[] = {
        {"0", "0", "", true, 0, false, 1, 9},
        {"0", "0", "abc", false, 0, false, 1, 9},
        {"3", "0", "", false, 0, false, 1, 9},
        {"1", "0", "", true, 0, false, 0, 1},       // empty before old format
        {"1", "0", "abc", true, 0, false, 0, 3},    // old format before strength
        {"1", "0", "abc", false, 5, false, 0, 2},
        {"1", "0", strong, false, 500, false, 1, 9}, // level 1: no expiry
        {"2", "30", strong, false, 29, false, 1, 9},
        {"2", "30", strong, false, 30, false, 0, 4},
        {"2", "30", strong, false, 30, true, 1, 9},
        {"2", "0", strong, false, 0, false, 0, 4},
    };
    for (const auto& c : cases) {
        level = c.level;
        days = c.days;
        L::LogowanieOperatoraClass p;
        p.Init();
        // SprawdzHaslo writes the field only when it refuses, so a 9 that is still there
        // afterwards shows that the password passed without leaving a state behind.
        p.bNumerBledu = 9;
        // SprawdzHaslo is given only the password and takes the card from this thread's table
        // record. The reference writes straight into that record, and it is emptied first so that
        // no date or exemption carries over from the previous row.
        auto& card = db::thread_table<dict::OpeKartyRec>().rec;
        card = {};
        card.Ope_DataHasla = c.old_format ? 0 : kToday - c.set_days_ago;
        card.Ope_BezZmianyHasla = c.exempt ? 1 : 0;
        EXPECT_EQ(p.SprawdzHaslo(c.password), c.passes) << c.level << " " << c.password << " " << c.set_days_ago;
        EXPECT_EQ(p.bNumerBledu, c.state) << c.level << " " << c.password << " " << c.set_days_ago;
        p.Kill();
    }
    L::LogowanieOperatoraClass p;
    // The state is set by hand to test the message alone: code 4 has to produce message 30414 with
    // the reason as its fourth argument.
    p.bNumerBledu = 4;
    p.PokazBladHasla();
    ASSERT_EQ(shown(), std::vector<yeb::ULONG>{30414});
    EXPECT_EQ(messages->shown()[0].args[3], "Wymagana jest okresowa zmiana hasła operatora.");
}

TEST_F(Policy, CardCopyLeavesNoCloudSession) {
    // Filled beforehand so that the empty value checked at the end proves the copy cleared it, and
    // does not merely show a field that was never set.
    Group::update([](Group& g) { g.SSOParametrySesji = "{\"\"x\"\":1}"; });
    auto& card = db::thread_table<dict::OpeKartyRec>().rec;
    card = card_of("JAN", "x", true);
    card.Ope_GIDNumer = 7;
    card.Ope_Administrator = 1;
    card.Ope_UstLong = 128;
    card.Ope_UstDec5a = 100;
    card.Ope_ZnacznikKarty = 5;
    L::LogowanieOperatoraClass p;
    // The source is the thread's card record and the target is the shared configuration group, so
    // the values are read back from the group and not from p.
    p.UstawDaneOperatora();
    const Group g = Group::get();
    EXPECT_EQ(g.OperatorGID.GIDNumer, 7);
    EXPECT_EQ(g.OperatorIdent.str(), "JAN");
    EXPECT_EQ(g.OperatorAdministrator, 1);
    EXPECT_EQ(g.Ustawienia.Long1, 128);
    EXPECT_EQ(g.Ustawienia.Decimal5a.to_string(), "100.00");
    EXPECT_EQ(g.OperatorZnacznikKarty, 0);  // that byte is the other log-in's to copy
    EXPECT_TRUE(g.SSOParametrySesji.empty());
}

// --- database choice ---------------------------------------------------------------------

class Choice : public ::testing::Test, protected Common {
protected:
    void SetUp() override {
        set_up();
        // Records the connection text at the moment the hook runs. A match therefore also proves
        // that the text was put into the group before the hook was called.
        L::neighbours().set_connection_str = [this] {
            applied = Group::read([](const Group& g) { return g.PolaczenieBazy.Zrodlo.str(); });
        };
    }
    void TearDown() override { tear_down(); }
    void collection(std::vector<yeb::ext::KnownDatabase> dbs, bool ask = true, std::string def = {}) {
        yeb::ext::save_collection({ask, std::move(def), std::move(dbs)});
    }
    std::string applied;
};

// Code 0 means a database was chosen, 1 that the attempt ended without one outside silent mode, -7
// that the name has no connection text and -8 that no name could be found. After each failure
// NazwaBazy stays empty.
TEST_F(Choice, DecisionTable) {
    using KD = yeb::ext::KnownDatabase;
    struct Case {
        const char* what;
        std::vector<KD> dbs;
        bool ask;
        std::string def, baza, arg;
        SHORT silent;
        LONG code;
        std::string name;  // NazwaBazy afterwards
    } cases[] = {
        {"argument wins over BAZA", {{"A", "NET:a,sqlite"}, {"B", "NET:b,sqlite"}}, true, "", "A", "B", 1, 0, "B"},
        {"BAZA", {{"A", "NET:a,sqlite"}, {"B", "NET:b,sqlite"}}, true, "", "A", "", 1, 0, "A"},
        {"one database wins over BAZA", {{"A", "NET:a,sqlite"}}, true, "", "B", "", 0, 0, "A"},
        {"one database without text", {{"A", ""}}, true, "", "", "", 1, -7, ""},
        {"empty collection, silent: no name", {}, true, "", "X", "", 1, -8, ""},
        {"empty collection", {}, true, "", "X", "", 0, 1, ""},
        {"do not ask: the default", {{"A", "NET:a,sqlite"}, {"B", "NET:b,sqlite"}}, false, "B", "", "", 0, 0, "B"},
        {"silent, several, none named", {{"A", "NET:a,sqlite"}, {"B", "NET:b,sqlite"}}, true, "", "", "", 1, -8, ""},
        {"unknown name, silent", {{"A", "NET:a,sqlite"}, {"B", "NET:b,sqlite"}}, true, "", "", "C", 1, -7, ""},
    };
    for (const auto& c : cases) {
        // A name chosen earlier makes LOGOWANIE_USTALBAZE return 0 at once, so without this reset
        // the rows after the first success would test nothing.
        Group::reset();
        applied.clear();
        collection(c.dbs, c.ask, c.def);
        // The command line is set for each row, also to an empty one, because it would otherwise
        // keep the "baza=" of the row before.
        yeb::rt::set_command_line(c.baza.empty() ? std::vector<std::string>{} : std::vector<std::string>{"baza=" + c.baza});
        EXPECT_EQ(L::LOGOWANIE_USTALBAZE(c.arg, c.silent), c.code) << c.what;
        EXPECT_EQ(Group::get().PolaczenieBazy.NazwaBazy.str(), c.name) << c.what;
        if (c.code == 0) {
            EXPECT_EQ(applied, yeb::ext::KOLEKCJABAZ_POBIERZ(c.name)) << c.what;
        }
    }
    // chosen before: nothing changes, no window
    Group::update([](Group& g) { g.PolaczenieBazy.NazwaBazy = "Z"; });
    // A marker that no connection text equals: if it is still there after the call, the hook did
    // not run and the chosen name "Z" was kept despite the argument "A".
    applied = "none";
    EXPECT_EQ(L::LOGOWANIE_USTALBAZE("A", SHORT{0}), 0);
    EXPECT_EQ(applied, "none");
}

TEST_F(Choice, Window) {
    // B is stored without a connection text to show that accepting it fails like a cancel, with
    // code 1 and response 2. Rows are counted from 1, so "select 1" is A and "select 2" is B.
    collection({{"A", "NET:a,sqlite"}, {"B", ""}, {"C", "NET:c,sqlite"}}, true, "C");
    auto hl = headless();
    struct Case {
        std::string script;
        LONG code;
        std::string name;
    } cases[] = {
        {"press ?AcceptButton", 0, "C"},  // the collection's position is selected
        {"select ?wybrana_baza 1\npress ?AcceptButton", 0, "A"},
        {"select ?wybrana_baza 2\npress ?AcceptButton", 1, ""},  // no connection text
        {"press ?Cancel", 1, ""},
        {"notify 280", 1, ""},
    };
    for (const auto& c : cases) {
        Group::reset();
        // The script has to be loaded before the call, because the window opens and closes inside
        // LOGOWANIE_USTALBAZE.
        hl->script(c.script);
        EXPECT_EQ(L::LOGOWANIE_USTALBAZE("", SHORT{0}), c.code) << c.script;
        EXPECT_EQ(Group::get().PolaczenieBazy.NazwaBazy.str(), c.name) << c.script;
        EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), c.code == 0 ? 1 : 2);
    }
}

TEST(Collection, SourcesBecomeConnectionTexts) {
    namespace E = yeb::ext;
    EXPECT_EQ(E::connection_text_for_source("sqlite:/data/demo.db"), "NET:/data/demo.db,sqlite");
    // The comma separates the parts of a connection text, so a path that contains one is put in
    // quotes.
    EXPECT_EQ(E::connection_text_for_source("sqlite:/data/a,b.db"), "NET:\"/data/a,b.db\",sqlite");
    // The database comes first, then the server with its port. The user follows NT=1, and without
    // a user both parts are left out. The sslmode option is dropped.
    EXPECT_EQ(E::connection_text_for_source("postgresql://ala@db1:5433/firma?sslmode=require"), "NET:firma,db1:5433,NT=1,ala");
    EXPECT_EQ(E::connection_text_for_source("mysql://x/y"), std::nullopt);
    // libpq's other spellings: a socket folder in the query, percent-encoding, a query port.
    EXPECT_EQ(E::connection_text_for_source("postgresql://yeb@/firma?host=/tmp/pg/run&application_name=x"),
              "NET:firma,/tmp/pg/run,NT=1,yeb");
    EXPECT_EQ(E::connection_text_for_source("postgresql://%2Fvar%2Frun%2Fpostgresql/firma"), "NET:firma,/var/run/postgresql");
    EXPECT_EQ(E::connection_text_for_source("postgresql:///firma?host=db1&port=5433"), "NET:firma,db1:5433");
    EXPECT_EQ(E::connection_text_for_source("postgresql://db1/?dbname=firma"), "NET:firma,db1");
    // No host in either the address or the query gives no text at all, and neither does a broken
    // percent code such as %ZZ; nothing is filled in by default.
    EXPECT_EQ(E::connection_text_for_source("postgresql://yeb@/firma"), std::nullopt);
    EXPECT_EQ(E::connection_text_for_source("postgresql://db1/firma?host=%ZZ"), std::nullopt);
    // Items are counted from 1, and a number past the last item gives an empty text.
    EXPECT_EQ(E::GETITEMN("a|b|c", "|", 2), "b");
    EXPECT_EQ(E::GETITEMN("a|b|c", "|", 4), "");
}

// --- the database cases ------------------------------------------------------------------

class LoginDb : public ::testing::TestWithParam<db::Engine>, protected Common {
protected:
    void SetUp() override {
        set_up();
        std::string why;
        bool skipped = false;
        // An engine that is not available skips the case, while any other failure to create the
        // database fails it. Both leave SetUp early and the test body is not run, but TearDown
        // still is.
        if (!scratch_.create(GetParam(), "login", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
        source_ = scratch_.source();
        db::DriverError e;
        // The new database has no tables of its own yet, so the schema has to be built before a
        // case can add a card.
        ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), dict::all_tables(), nullptr, &e)) << e.message;
        Group::update([](Group& g) { g.FirmaId = 1; });
    }
    void TearDown() override {
        tear_down();
        scratch_.drop();
    }
    // The card goes in through the thread's shared record, which afterwards holds the stored card
    // with its new number; a caller can read Ope_GIDNumer from there. The asserts leave only this
    // helper, so the calling case runs on after a failure.
    void add_card(dict::OpeKartyRec c) {
        auto& t = db::thread_table<dict::OpeKartyRec>();
        ASSERT_NE(db::open_table<dict::OpeKartyRec>(), nullptr);
        t.rec = c;
        ASSERT_TRUE(t.add_identity()) << db::FILEERROR();
    }
    // Returns the first column of the first row, so it serves for single values as well as for
    // COUNT(*). The result is -1 when the statement fails or finds no row, which keeps "nothing
    // found" apart from a real 0.
    std::int64_t count(const std::string& sql) {
        db::Lease c;
        db::Statement* st = c->prepare(sql);
        EXPECT_NE(st, nullptr) << sql;
        std::int64_t v = -1;
        if (st && st->execute({}) && st->next_row()) v = st->get_int(0);
        if (st) st->reset();
        return v;
    }
    // Every update of a card fails from now on.
    void refuse_card_writes() {
        // SQLite holds the refusal in the trigger itself. PostgreSQL triggers call a function, so
        // that has to exist first. Only updates are refused; cards can still be inserted.
        if (GetParam() == db::Engine::sqlite)
            ASSERT_EQ(db::EXECSQL("CREATE TRIGGER YEB.ope_refuse BEFORE UPDATE ON OpeKarty BEGIN "
                                  "SELECT RAISE(ABORT, 'refused'); END"),
                      0);
        else {
            ASSERT_EQ(db::EXECSQL("CREATE FUNCTION yeb.ope_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
                                  "'refused'; END $$ LANGUAGE plpgsql"),
                      0)
                << db::FILEERROR();
            ASSERT_EQ(db::EXECSQL("CREATE TRIGGER ope_refuse BEFORE UPDATE ON yeb.OpeKarty FOR EACH ROW "
                                  "EXECUTE FUNCTION yeb.ope_refuse()"),
                      0)
                << db::FILEERROR();
        }
    }
    // Batch mode is the default, and a case that needs the window passes 0 as the last argument.
    // The ident is kept in oper so that a case can see what the login left there; the password
    // buffer is local and its final form shows only in G_SOPEPASS.
    LONG login(std::string op, std::string pw, LONG handed = 0, LONG as = 0, SHORT batch = 1) {
        oper = CString(op);
        CString haslo(pw);
        return L::Logowanie_UstalUsera(oper, haslo, handed, as, batch);
    }
    CString oper;
    db::testing::ScratchDatabase scratch_;
    std::string source_;
};

TEST_P(LoginDb, KontrolaAsCfg) {
    add_card(card_of("JAN", "Tajne1", true));
    add_card(card_of("STARY", "HASLO", false));
    add_card(card_of("JANKOWSK", "Tajne1", true));
    // The ident is matched without regard to case but as a whole: "jan" finds JAN and JANUSZ does
    // not. The password is exact for a current card, and for an old one the buffer comes back
    // upper-cased.
    struct Case {
        std::string ident, password;
        LONG result;
        std::string after;
    } cases[] = {
        {"JAN", "Tajne1", 1, "Tajne1"},  {"jan", "Tajne1", 1, "Tajne1"}, {"JAN", "tajne1", 0, "tajne1"},
        {"JANUSZ", "Tajne1", 0, "Tajne1"}, {"STARY", "haslo", 1, "HASLO"}, {"NIKT", "x", 0, "x"},
        {"JANKOWSKI", "Tajne1", 1, "Tajne1"},  // the first 8 characters name the card
    };
    for (const auto& c : cases) {
        CString ident(c.ident), pw(c.password);
        EXPECT_EQ(L::KONTROLA_AS_CFG(ident, pw), c.result) << c.ident << " " << c.password;
        EXPECT_EQ(std::string(pw), c.after);
    }
}

TEST_P(LoginDb, PathsBeforeTheWindow) {
    add_card(card_of("JAN", "Tajne1", true));
    add_card(card_of("STARY", "HASLO", false));
    auto blocked = card_of("ZABLOK", "Tajne1", true);
    blocked.Ope_Zablokowane = 1;
    add_card(blocked);
    auto first = card_of("NOWY", "Tajne1", true);
    // -1 marks a card that has never logged in. The login accepts it and writes 0, which is
    // checked after the loop, whereas the 1 on ZABLOK is refused with -4.
    first.Ope_Zablokowane = -1;
    add_card(first);

    struct Case {
        const char* what;
        std::string op, pw;
        LONG handed, as;
        LONG result;
        int pauses;
    } cases[] = {
        {"right password", "JAN", "Tajne1", 0, 0, 0, 0},
        {"no ident in batch", "", "", 0, 0, -6, 1},
        {"wrong password", "JAN", "zle", 0, 0, -5, 1},
        {"blocked with the right password", "ZABLOK", "Tajne1", 0, 0, -4, 0},
        {"old format typed in lower case", "STARY", "haslo", 0, 0, 0, 0},
        {"handed over", "JAN", "Tajne1", 1, 0, 0, 0},
        {"unknown ident", "NIKT", "x", 0, 0, -6, 1},
        {"first login", "NOWY", "Tajne1", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // An operator left in the group would make the next login return 0 without checking
        // anything, so each row starts with nobody logged in.
        Group::reset();
        pauses.clear();
        yeb::rt::G_SOPEPASS.wipe();
        EXPECT_EQ(login(c.op, c.pw, c.handed, c.as), c.result) << c.what;
        EXPECT_EQ(static_cast<int>(pauses.size()), c.pauses) << c.what;
        // In batch mode a missing or unknown ident and a wrong password each cost one pause of
        // 5000 ms. A blocked card with the right password is refused without one.
        if (c.pauses) {
            EXPECT_EQ(pauses[0], 5000);
        }
        const Group g = Group::get();
        // The operator's number has to be set exactly when the login succeeds, so a refused row
        // must not leave a half-finished session in the group.
        EXPECT_EQ(g.OperatorGID.GIDNumer != 0, c.result == 0) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(std::string(oper), c.op);
        }
    }
    EXPECT_TRUE(shown().empty());  // batch mode shows none of the login's messages
    EXPECT_EQ(yeb::rt::G_SOPEPASS.get(), "Tajne1");
    EXPECT_EQ(count("SELECT Ope_Zablokowane FROM YEB.OpeKarty WHERE Ope_Ident = 'NOWY'"), 0);

    Group::reset();
    login("STARY", "haslo");
    // What is kept is the upper-cased form that matched the old-format card, not the "haslo" that
    // was typed.
    EXPECT_EQ(yeb::rt::G_SOPEPASS.get(), "HASLO");

    // already logged in: 0 at once, the connection texts rebuilt, nothing disconnected
    int rebuilt = 0, disconnected = 0;
    L::neighbours().set_connection_str = [&] { ++rebuilt; };
    L::neighbours().disconnect_login_tables = [&] { ++disconnected; };
    // STARY is still logged in here, so even an unknown ident outside batch mode returns 0 and
    // opens no window.
    EXPECT_EQ(login("NIKT", "x", 0, 0, 0), 0);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(disconnected, 0);

    // the policy refuses a right password in batch mode: -5 without the editor
    Group::reset();
    level = "1";
    // The card is current, dated yesterday and not empty, and level 1 has no expiry, so strength
    // is the only thing left to refuse. The code is the same -5 as for a wrong password.
    EXPECT_EQ(login("JAN", "Tajne1"), -5);
    // AS mode with an empty password: tried as handed over
    Group::reset();
    // Level 1 refuses an empty password with state 1, so the level has to go back to 0 before an
    // empty one can succeed.
    level = "0";
    add_card(card_of("PUSTY", "", true));
    EXPECT_EQ(login("PUSTY", "", 0, 1), 0);
}

TEST_P(LoginDb, ChangedPasswordNotSaved) {
    add_card(card_of("JAN", "abc", true));
    // At this level the right but weak "abc" leads to the password editor, which the script fills
    // in. The trigger then refuses the update, and the login has to end with -10 and no operator
    // set.
    level = "1";
    refuse_card_writes();
    auto hl = headless();
    hl->script("type ?NoweHaslo Nowe#Haslo1\ntype ?PowtorzHaslo Nowe#Haslo1\npress ?AcceptButton");
    EXPECT_EQ(login("JAN", "abc", 0, 0, 0), -10);
    EXPECT_EQ(shown(), (std::vector<yeb::ULONG>{31000, 6004}));
    EXPECT_EQ(Group::get().OperatorGID.GIDNumer, 0);
}

TEST_P(LoginDb, TheWindow) {
    add_card(card_of("JAN", "Tajne1", true));
    auto hl = headless();
    struct Case {
        const char* what;
        std::string op, script;
        LONG result;
        std::vector<yeb::ULONG> messages;
    } cases[] = {
        {"wrong, then right", "JAN",
         "type ?Haslo zle\npress ?AcceptButton\ntype ?OperIdent JAN\ntype ?Haslo Tajne1\npress ?AcceptButton", 0, {}},
        // a wrong (here empty) password only takes the focus back: no message, the window stays
        {"accept without the password", "", "type ?OperIdent JAN\npress ?AcceptButton\npress ?Cancel", 1, {}},
        {"cancel", "JAN", "press ?Cancel", 1, {}},
        {"forced log-out", "JAN", "notify 280", 1, {}},
        // an unknown ident whose list is cancelled says why instead of emptying the entry (1002:
        // the list finds no administrator in this fixture and says so)
        {"unknown ident, the list cancelled", "", "type ?OperIdent NIKT\npress ?Cancel\npress ?Cancel", 1, {1002, 30414}},
    };
    for (const auto& c : cases) {
        Group::reset();
        // The recorder gathers messages across logins, so it is emptied for each row; otherwise
        // the list of one row would include those of the rows before.
        messages->clear();
        hl->script(c.script);
        EXPECT_EQ(login(c.op, "", 0, 0, 0), c.result) << c.what;
        EXPECT_EQ(shown(), c.messages) << c.what;
        // Proves that each scripted step was used. A window that closed too early would leave
        // steps behind even if the result happened to be right.
        EXPECT_TRUE(hl->script_done()) << c.what;
    }
    // The remembered ident is still JAN although the last row typed NIKT, so a cancelled attempt
    // with an unknown ident does not replace it.
    EXPECT_EQ(yeb::store::GETCONFIGW("Test", "Logowanie_UstalUsera", "Oper_stary"), "JAN");
    // the password entry takes 16 characters for a current-format card
    EXPECT_EQ(hl->snapshot("Rejestracja operatora")["?Haslo"].picture, "@s16");

    // repeated wrong passwords for one ident: a growing pause, stored data unchanged
    Group::reset();
    pauses.clear();
    L::reset_failures();
    std::string s;
    // Each line only types a password and presses no button, so completing the entry is enough to
    // have it checked. The six texts differ, zle0 to zle5, which shows that the count belongs to
    // the ident and not to one repeated password.
    for (int i = 0; i < 6; ++i) s += "type ?Haslo zle" + std::to_string(i) + "\n";
    hl->script(s + "press ?Cancel");
    EXPECT_EQ(login("JAN", "", 0, 0, 0), 1);
    // Six wrong entries bring three pauses, each twice the one before. The doubling is capped, so
    // even 40 failures wait no longer than 30000 ms.
    EXPECT_EQ(pauses, (std::vector<int>{1000, 2000, 4000}));
    EXPECT_EQ(L::failure_delay_ms(40), 30000);
}

TEST_P(LoginDb, FirstAdministrator) {
    const std::string digest = L::ZAKODUJHASLOSHA256("Pierwsze#1");
    // without the installation's password nothing is made
    EXPECT_FALSE(L::sprawdz_czy_sa_administratorzy(std::nullopt));
    EXPECT_EQ(shown(), std::vector<yeb::ULONG>{1002});
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.OpeKarty"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.StaKarty"), 0);

    // This card has the administrator flag and still does not count as an administrator: the call
    // below goes on to create ADMIN beside it.
    auto zeve = card_of("ZEVEvedo", "x", true);
    zeve.Ope_Administrator = 1;
    add_card(zeve);
    ASSERT_TRUE(L::sprawdz_czy_sa_administratorzy(digest));
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.OpeKarty WHERE Ope_Ident = 'ADMIN' AND Ope_Administrator = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.StaKarty WHERE Sta_Nazwa = '_Administrator' AND Sta_GIDTyp = 224"), 1);
    // The join goes through the new operator's number, so the count is 1 only if the structure row
    // really points at the ADMIN card.
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.FrmStruktura f JOIN YEB.OpeKarty o ON f.FrS_GIDNumer = o.Ope_GIDNumer "
                    "WHERE o.Ope_Ident = 'ADMIN' AND f.FrS_GrOTyp = -4272 AND f.FrS_Typ = -1"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.KntAplikacje WHERE KAp_KntTyp = -32 AND KAp_AplTyp = 208"), 1);
    EXPECT_EQ(count("SELECT Ope_UstLong FROM YEB.OpeKarty WHERE Ope_Ident = 'ADMIN'"), 128);

    auto& t = db::thread_table<dict::OpeKartyRec>();
    // The record is emptied before the ident is set, so the fields checked next can come only from
    // the stored row that get finds by that ident.
    t.clear();
    t.rec.Ope_Ident = "ADMIN";
    ASSERT_TRUE(t.get(1));
    EXPECT_EQ(t.rec.Ope_Haslo, digest);
    EXPECT_EQ(t.rec.Ope_DataHasla, kToday);
    // The new card gets a key of its own, one capital and one small letter, the same shape as the
    // "Qx" in card_of.
    ASSERT_EQ(t.rec.Ope_Klucz.size(), 2u);
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(t.rec.Ope_Klucz[0])));
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(t.rec.Ope_Klucz[1])));
    EXPECT_GT(t.rec.Ope_HasloBazy.size(), 12u);  // protected, not the 8 letters
    CString id("ADMIN"), pw("Pierwsze#1");
    // The digest was stored exactly as handed over, so the password it was made from has to open
    // the new card.
    EXPECT_EQ(L::KONTROLA_AS_CFG(id, pw), 1);

    // idempotent once an administrator exists
    EXPECT_TRUE(L::sprawdz_czy_sa_administratorzy(digest));
    // The two cards are the ZEVEvedo one and ADMIN; a second run that created anything would make
    // it three.
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.OpeKarty"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.FrmStruktura"), 1);
}

TEST_P(LoginDb, ExistingAdminCardIsPromoted) {
    // The card exists but lacks the administrator flag. Setting the flag is enough, so no digest
    // is needed, message 1002 does not stand in the way and no StaKarty row is made.
    add_card(card_of("ADMIN", "x", true));
    EXPECT_TRUE(L::sprawdz_czy_sa_administratorzy(std::nullopt));
    EXPECT_EQ(count("SELECT Ope_Administrator FROM YEB.OpeKarty WHERE Ope_Ident = 'ADMIN'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM YEB.StaKarty"), 0);
}

TEST_P(LoginDb, SessionSetUpReadsTheProcessIdOnce) {
    int roles = 0;
    L::neighbours().set_app_role = [&] { ++roles; };
    yeb::rt::G_KALVORSPID = 0;
    yeb::rt::LQZMAINTHREAD = yeb::rt::thread_number();
    // Under this application name the process id is not read and stays 0, yet the role hook still
    // runs: all three calls in this case are counted in roles.
    yeb::rt::APPLICATIONID.set("Menedżer baz");
    L::Logowanie_UstawSesjeBazy();
    EXPECT_EQ(yeb::rt::G_KALVORSPID.load(), 0);
    yeb::rt::APPLICATIONID.set("Test");
    L::Logowanie_UstawSesjeBazy();
    const LONG spid = yeb::rt::G_KALVORSPID.load();
    EXPECT_EQ(spid, static_cast<LONG>(db::thread_connection()->connection_id()));
    // A value the connection does not report, so a second read would overwrite it and be noticed.
    // Zero means not read yet, and the global is put back to it at the end because it outlives the
    // case.
    yeb::rt::G_KALVORSPID = spid + 1;  // a second call keeps what the first read
    L::Logowanie_UstawSesjeBazy();
    EXPECT_EQ(yeb::rt::G_KALVORSPID.load(), spid + 1);
    EXPECT_EQ(roles, 3);
    yeb::rt::G_KALVORSPID = 0;
}

TEST_P(LoginDb, ChooseAndConnect) {
    // With a name already chosen the database choice returns 0 at once, so the case tests only the
    // steps after it, on the scratch connection.
    Group::update([](Group& g) { g.PolaczenieBazy.NazwaBazy = "DEMO"; });
    int company_reads = 0;
    LONG sort_ok = 0;
    L::neighbours().check_sort_order = [&] { return sort_ok; };
    L::neighbours().read_company_id = [&] { ++company_reads; };
    // The unusable sort order stops the call before the company is read; the later count of
    // exactly one read proves that.
    EXPECT_EQ(L::LOGOWANIE_USTALBAZE_PODLACZ("", SHORT{1}), 1);  // the sort order is unusable
    sort_ok = 1;
    EXPECT_EQ(L::LOGOWANIE_USTALBAZE_PODLACZ("", SHORT{1}), 0);
    EXPECT_EQ(company_reads, 1);
    EXPECT_TRUE(db::thread_table<dict::SystemYebRec>().is_open());
    Group::reset();
    EXPECT_EQ(L::LOGOWANIE_USTALBAZE_PODLACZ("", SHORT{1}), -8);  // nothing known: passed through
}

TEST_P(LoginDb, SqlLoginsAndTheOwnPasswordChange) {
    EXPECT_EQ(L::AddSQLUser("ADMIN", "x", ""), 1);
    EXPECT_EQ(L::DelSQLUser("ADMIN"), 1);
    EXPECT_EQ(L::ChangeSQLPass("ADMIN", "y"), 1);
    // The refusal turns the same call from 1 to 0. It is cleared straight afterwards so that it
    // cannot reach a later case.
    yeb::frame::refuse("AddSQLUser", true);
    EXPECT_EQ(L::AddSQLUser("ADMIN", "x", ""), 0);
    yeb::frame::clear_refusals();

    auto hl = headless();
    // No card has been added yet, so number 99 matches nothing and the password change has to stop
    // with its message before a dialog opens.
    Group::update([](Group& g) { g.OperatorGID.GIDNumer = 99; });
    L::Zmien_haslo();  // no such card: 6005, no dialog
    EXPECT_EQ(shown(), std::vector<yeb::ULONG>{6005});
    for (const auto& line : hl->log()) EXPECT_EQ(line.find("open"), std::string::npos) << line;

    add_card(card_of("JAN", "Stare1", true));
    // add_card leaves the stored card in the thread's record, which is where its new number is
    // read from.
    const LONG nr = db::thread_table<dict::OpeKartyRec>().rec.Ope_GIDNumer;
    Group::update([nr](Group& g) { g.OperatorGID.GIDNumer = nr; });
    // The first pair differs, so the editor refuses it and stays open. The second pair agrees and
    // is the one saved, as the check with "Nowe1" shows.
    hl->script("type ?NoweHaslo Nowe1\ntype ?PowtorzHaslo Inne1\npress ?AcceptButton\n"
               "type ?NoweHaslo Nowe1\ntype ?PowtorzHaslo Nowe1\npress ?AcceptButton");
    L::Zmien_haslo();
    CString id("JAN"), pw("Nowe1");
    EXPECT_EQ(L::KONTROLA_AS_CFG(id, pw), 1);
}

TEST(PasswordEditor, RefusesWhatTheLoginCannotTake) {
    // This test has no fixture, so it clears the group itself, both here and at the end; the
    // policy level it sets would otherwise carry over into later tests.
    Group::reset();
    struct Case {
        std::string pw, again;
        bool ok;
    } cases[] = {
        {"Nowe1", "Nowe1", true},
        {"Nowe1", "nowe1", false},
        {std::string(17, 'a'), std::string(17, 'a'), false},  // the login entry takes 16
        {"Łódź", "Łódź", true},
        {"ok🙂", "ok🙂", false},  // windows-1250 cannot hold it
    };
    // check_new_password returns an empty text when it accepts the password and a reason when it
    // refuses, hence empty() is compared with ok.
    for (const auto& c : cases) EXPECT_EQ(L::check_new_password(c.pw, c.again, 64).empty(), c.ok) << c.pw;
    // The third argument is a length limit as well: ten characters are refused with a limit of 8.
    EXPECT_FALSE(L::check_new_password("abcdefghij", "abcdefghij", 8).empty());
    // "Nowe1" was accepted in the first row with no level set, so its refusal now comes from the
    // policy level alone.
    Group::update([](Group& g) { g.PoziomUwierzytelniania = 1; });
    EXPECT_FALSE(L::check_new_password("Nowe1", "Nowe1", 64).empty());  // too weak for the policy
    EXPECT_TRUE(L::check_new_password("Nowe#Haslo1", "Nowe#Haslo1", 64).empty());
    Group::reset();
}

// Each LoginDb case runs once per engine, and the name function makes the test names end in
// "sqlite" or "postgres", so one engine can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Engines, LoginDb, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& i) { return i.param == db::Engine::sqlite ? "sqlite" : "postgres"; });

}  // namespace

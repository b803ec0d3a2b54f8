// The retail login window, the NT-integrated login and the operator list. Database
// cases run on SQLite and, with YEB_TEST_PG set, on PostgreSQL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/schema.hpp"
#include "platform/db/session.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/testing/scratch_database.hpp"
#include "platform/dictionary/operators_tables.hpp"
#include "platform/dictionary/tables.hpp"
#include "platform/ext/legacy_password.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/os/identity.hpp"
#include "platform/rt/command_line.hpp"
#include "platform/rt/globals.hpp"
#include "platform/rt/thread.hpp"
#include "platform/text/polish.hpp"
#include "platform/text/utf8.hpp"
#include "platform/time/time.hpp"
#include "platform/ui/backend.hpp"
#include "platform/ui/headless.hpp"
#include "procs/login/login.hpp"
#include "procs/login/neighbours.hpp"
#include "procs/login/nt_login.hpp"
#include "procs/login/operator_list.hpp"
#include "procs/login/retail_login.hpp"
#include "procs/startup/message_catalogue.hpp"
#include "shared/configuration_group.hpp"

namespace L = yeb::login;
namespace db = yeb::db;
namespace dict = yeb::dict;
namespace ui = yeb::ui;
namespace fs = std::filesystem;
using yeb::CString;
using yeb::LONG;
using yeb::SHORT;
using Group = yeb::shared::Grupa_konfiguracji;

namespace {

// Day on which the fixture's clock stands still, so that password dates do not depend on when the
// tests run.
const LONG kToday = yeb::time::day_number(2024, 5, 10);

std::string tmp_dir() {
    const char* t = std::getenv("YEB_TEST_TMP");
    fs::path p = t ? t : fs::temp_directory_path() / "yeb-test";
    fs::create_directories(p);
    return p.string();
}

// Builds an operator card that is not yet in the table. The flag picks the password format:
// SHA-256 with a date of change, or the older keyed encoding without a date.
dict::OpeKartyRec card_of(const std::string& ident, const std::string& password, bool current_format = true) {
    dict::OpeKartyRec c;
    c.Ope_GIDTyp = 128;
    c.Ope_Ident = ident;
    c.Ope_Nazwisko = "Nazwisko " + ident;
    c.Ope_Klucz = "Qx";
    if (current_format) {
        c.Ope_Haslo = L::ZAKODUJHASLOSHA256(password);
        // Changed the day before the fixed clock, so the password is neither undated nor dated in
        // the future.
        c.Ope_DataHasla = kToday - 1;
    } else {
        // The old format encodes the password in upper case, which is why STARY, created with
        // HASLO, can log in below by typing haslo.
        c.Ope_Haslo = yeb::ext::Zakoduj_haslo(17, yeb::text::upper(password), 3, c.Ope_Klucz);
    }
    return c;
}

std::string me() { return yeb::os::host_name() + "\\" + yeb::os::current_user().name; }

// Runs each test once per database engine, on a scratch database and a home folder of its own.
// Calls to the neighbouring modules are replaced: pauses are recorded instead of waited for, and
// two settings come from the members nt and level. The database starts with one card, ADMIN.
class Login2 : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        // The process number keeps parallel runs apart in the shared temporary folder, the counter
        // keeps the tests of one process apart.
        static std::atomic<int> n{0};
        const std::string tag = std::to_string(getpid()) + "_" + std::to_string(n++);
        const std::string home = tmp_dir() + "/login2_home_" + tag;
        fs::remove_all(home);
        setenv("YEB_HOME", home.c_str(), 1);
        // The configuration group and the runtime globals outlive a test, so what the previous one
        // left is put back before anything reads it.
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
        L::set_range_locator(false);
        auto& nb = L::neighbours();
        nb.pause = [this](int ms) { pauses.push_back(ms); };
        // The lambda reads the members at the time of the call, so a test can switch nt or level
        // halfway and the next log-in sees it. Other numbers get the caller's fallback.
        nb.config_variable = [this](SHORT number, const std::string& fallback, const std::string&) {
            return number == 214 ? nt : number == 2142 ? level : fallback;
        };
        nb.set_connection_str = [] {};
        nb.disconnect_login_tables = [] {};

        std::string why;
        bool skipped = false;
        // An engine that is not available skips the test, while one that is available but fails to
        // give a database fails it. Either way the test body does not run.
        if (!scratch_.create(GetParam(), "login2", &why, &skipped)) {
            if (skipped) GTEST_SKIP() << why;
            FAIL() << why;
        }
        db::DriverError e;
        ASSERT_TRUE(db::upgrade_schema(*db::thread_connection(), dict::all_tables(), nullptr, &e)) << e.message;
        Group::update([](Group& g) { g.FirmaId = 1; });
        // Present in each test, so list counts and row positions below include it: ADMIN sorts
        // before the other idents used here.
        auto admin = card_of("ADMIN", "Admin1");
        admin.Ope_Administrator = 1;
        add_card(admin);
    }
    void TearDown() override {
        // The replaced calls capture this fixture, so they have to go before it is destroyed.
        L::reset_neighbours();
        L::set_range_locator(false);
        ui::set_backend(nullptr);
        yeb::msg::set_presenter(nullptr);
        yeb::time::use_system_clock();
        scratch_.drop();
    }
    void add_card(dict::OpeKartyRec c) {
        auto& t = db::thread_table<dict::OpeKartyRec>();
        // A failed ASSERT leaves just this helper, and the calling test goes on; a missing card
        // then shows up in its later checks.
        ASSERT_NE(db::open_table<dict::OpeKartyRec>(), nullptr);
        t.rec = c;
        ASSERT_TRUE(t.add_identity()) << db::FILEERROR();
    }
    std::shared_ptr<ui::HeadlessBackend> headless(const std::string& script = {}) {
        // The test keeps the returned backend because its log and snapshots are read after the
        // window has closed.
        auto hl = std::make_shared<ui::HeadlessBackend>();
        ui::set_backend(hl);
        yeb::msg::set_presenter(messages);
        if (!script.empty()) hl->script(script);
        return hl;
    }
    std::vector<yeb::ULONG> shown() const {
        std::vector<yeb::ULONG> v;
        for (const auto& m : messages->shown()) v.push_back(m.number);
        return v;
    }
    // Batch mode is the default and shows no window; the window tests pass 0 for it. The ident
    // goes in and comes back through the member oper, which the tests read afterwards.
    LONG retail(const std::string& op, const std::string& pw, LONG handed = 0, LONG as = 0, SHORT batch = 1) {
        oper = CString(op);
        CString haslo(pw);
        return L::Logowanie_UstalUsera_DETAL(oper, haslo, handed, as, batch);
    }
    static bool opened(const std::shared_ptr<ui::HeadlessBackend>& hl, const std::string& title) {
        for (const auto& l : hl->log())
            if (l == "open " + title) return true;
        return false;
    }

    std::shared_ptr<yeb::msg::ScriptedPresenter> messages = std::make_shared<yeb::msg::ScriptedPresenter>();
    std::vector<int> pauses;
    std::string nt = "0", level = "0";
    CString oper;
    db::testing::ScratchDatabase scratch_;
};

// --- NT-integrated login -----------------------------------------------------------------

TEST_P(Login2, NtLoginOffEmptiesAndGoesOn) {
    std::string ident = "JAN", pw = "x";
    // Set to 1 beforehand, so the check at the end proves that the call itself turned it off.
    Group::update([](Group& g) { g.LogowanieNT = 1; });
    EXPECT_EQ(L::Logowanie_UstalUseraNT(ident, &pw), 1);
    EXPECT_EQ(ident, "");
    EXPECT_EQ(pw, "");
    EXPECT_EQ(Group::get().LogowanieNT, 0);
}

TEST_P(Login2, NtLoginByTheCurrentUser) {
    nt = "1";
    std::string ident = "X";
    EXPECT_EQ(L::Logowanie_UstalUseraNT(ident, nullptr), 1);  // nobody bound
    EXPECT_EQ(ident, "");
    EXPECT_EQ(Group::get().LogowanieNT, 1);

    auto a = card_of("ZOFIA", "z");
    // The card is bound by the SID of the account running the tests, the same value the login
    // looks up.
    a.OPE_NTSid = L::current_user_sid();
    add_card(a);
    EXPECT_EQ(L::Logowanie_UstalUseraNT(ident, nullptr), 1);
    EXPECT_EQ(ident, "ZOFIA");

    // two cards: the choice window, sorted by ident, the first selected
    auto b = card_of("ADAM", "a");
    b.OPE_NTSid = L::current_user_sid();
    b.Ope_Zablokowane = 1;  // the caller checks the card afterwards
    add_card(b);
    // Two cards now carry the same SID. ADAM was added after ZOFIA, so getting ADAM from the first
    // row proves the sort by ident. Cancel and the notification both give 0 and leave the ident as
    // it was typed.
    struct Case {
        std::string script;
        LONG result;
        std::string ident;
    } cases[] = {
        {"press ?OkButton", 1, "ADAM"},
        {"select ?UsersList 2\npress ?OkButton", 1, "ZOFIA"},
        {"press ?Cancel", 0, "typed"},
        {"notify 280", 0, "typed"},
    };
    for (const auto& c : cases) {
        auto hl = headless(c.script);
        ident = "typed";
        EXPECT_EQ(L::Logowanie_UstalUseraNT(ident, nullptr), c.result) << c.script;
        EXPECT_EQ(ident, c.ident) << c.script;
        const auto snap = hl->snapshot("Wybór dostępnego konta");
        ASSERT_EQ(snap["?UsersList"].row_count(), 2);
        EXPECT_EQ(snap["?UsersList"].rows[0].field(1), "ADAM");
        EXPECT_EQ(snap["?UsersList"].rows[1].field(2), "Nazwisko ZOFIA");
    }
}

TEST_P(Login2, NtLoginByATypedAccount) {
    nt = "1";
    auto a = card_of("JAN", "j");
    a.Ope_NTKonto = yeb::text::upper(me());
    add_card(a);
    const std::string host = yeb::os::host_name();
    // Result 1 with an empty ident means the account gave no operator and the ordinary login may
    // go on; 0 means the account was refused. The password survives just where a card was found,
    // and is emptied in the other rows.
    struct Case {
        std::string account, password;
        LONG result;
        std::string ident, password_after;
    } cases[] = {
        {me(), "secret", 1, "JAN", "secret"},  // the card holds the account in upper case
        {yeb::text::lower(me()), "secret", 1, "JAN", "secret"},
        {yeb::os::current_user().name, "secret", 1, "", ""},  // neither \ nor @: not asked
        {me(), "", 1, "", ""},
        {host + "\\nobody_yeb_x", "secret", 0, "", ""},  // no such account
        {"elsewhere\\" + yeb::os::current_user().name, "secret", 0, "", ""},
        {host + "\\x' OR '1'='1", "secret", 0, "", ""},
    };
    for (const auto& c : cases) {
        std::string ident = c.account, pw = c.password;
        EXPECT_EQ(L::Logowanie_UstalUseraNT(ident, &pw), c.result) << c.account;
        EXPECT_EQ(ident, c.ident) << c.account;
        EXPECT_EQ(pw, c.password_after) << c.account;
    }
    // the account confirmed, but no card carries it in the user@domain form
    std::string ident = yeb::os::current_user().name + "@" + host, pw = "secret";
    EXPECT_EQ(L::Logowanie_UstalUseraNT(ident, &pw), 1);
    EXPECT_EQ(ident, "");
    EXPECT_EQ(pw, "");
    std::string sid;
    // The size is passed in by the caller and is checked against the length of the SID: 5 is
    // refused, 100 is enough.
    LONG size = 5;
    EXPECT_EQ(L::GetCurrentUserSID(sid, size), 0);  // too small a buffer
    size = 100;
    EXPECT_EQ(L::GetCurrentUserSID(sid, size), 1);
    // The last part is the numeric user id, so the expected text can be computed on the machine
    // that runs the test.
    EXPECT_EQ(sid, "S-1-5-21-" + std::to_string(yeb::os::current_user().uid));
}

TEST_P(Login2, LoginKindQuestion) {
    // The Cancel button and closing the window are told apart: 64 for the button, 0 for closing
    // and for the notification.
    struct Case {
        std::string script;
        LONG result;
    } cases[] = {{"press ?LoginNT", 1}, {"press ?LoginOpeQZ", 2}, {"press ?Cancel", 64}, {"close", 0}, {"notify 280", 0}};
    for (const auto& c : cases) {
        auto hl = headless(c.script);
        EXPECT_EQ(L::KomunikatSposobLogowania(), c.result) << c.script;
    }
    auto hl = headless("press ?Cancel");
    L::KomunikatSposobLogowania();
    // The focus starts on the operator login, so that is the button a plain Enter would meet
    // first.
    EXPECT_EQ(hl->snapshot("Test .: informacja ").focus, "?LoginOpeQZ");
}

// --- retail login --------------------------------------------------------------------------

TEST_P(Login2, RetailBeforeTheWindow) {
    add_card(card_of("JAN", "Tajne1"));
    // Exactly 16 characters. The case below types 19, of which the first 16 are these, and still
    // logs in, so what lies beyond the sixteenth does not count.
    add_card(card_of("DLUGI", "1234567890123456"));
    add_card(card_of("STARY", "HASLO", false));
    auto blocked = card_of("ZABLOK", "Tajne1");
    blocked.Ope_Zablokowane = 1;
    add_card(blocked);
    // 0 is a log-in, -4 a blocked card, -5 a wrong or missing password and -6 no such operator.
    // The last column counts the delays: one after a bad ident or password, none for a blocked
    // card, whose password was right.
    struct Case {
        const char* what;
        std::string op, pw;
        LONG handed;
        LONG result;
        int pauses;
    } cases[] = {
        {"right password", "JAN", "Tajne1", 0, 0, 0},
        {"no ident", "", "", 0, -6, 1},
        {"no password", "JAN", "", 0, -5, 1},
        {"wrong password", "JAN", "zle", 0, -5, 1},
        {"blocked", "ZABLOK", "Tajne1", 0, -4, 0},
        {"cut to 16", "DLUGI", "1234567890123456789", 0, 0, 0},
        {"old format in lower case", "STARY", "haslo", 0, 0, 0},
        {"handed over", "JAN", "Tajne1", 1, 0, 0},
        {"an account is only an ident", me(), "Tajne1", 0, -6, 1},
    };
    for (const auto& c : cases) {
        Group::reset();
        pauses.clear();
        // A marker value: whatever the login does with this global in between, it must be back at
        // the end, after a refusal as well as after a log-in.
        yeb::rt::G_SOPEPASS.set("from the shell");
        EXPECT_EQ(retail(c.op, c.pw, c.handed), c.result) << c.what;
        EXPECT_EQ(static_cast<int>(pauses.size()), c.pauses) << c.what;
        // The operator's number in the group has to be set exactly when the result is 0, so a
        // refusal leaves nobody logged in.
        EXPECT_EQ(Group::get().OperatorGID.GIDNumer != 0, c.result == 0) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(std::string(oper), c.op) << c.what;
        }
        EXPECT_EQ(yeb::rt::G_SOPEPASS.get(), "from the shell") << c.what;
    }
    // Batch mode reports by its result alone: none of the refusals above may have shown a message.
    EXPECT_TRUE(shown().empty());

    // the current user's card logs in without anything typed
    nt = "1";
    auto bound = card_of("NTOPER", "n");
    bound.OPE_NTSid = L::current_user_sid();
    add_card(bound);
    Group::reset();
    // The same empty ident and password gave -6 above; the NT setting and the bound card make the
    // difference.
    EXPECT_EQ(retail("", "", 0, 0, 1), 0);
    EXPECT_EQ(std::string(oper), "NTOPER");

    // outside batch mode a right password that fails the policy: message, -5, no window
    nt = "0";
    // With this setting at "0" the same password logged in above, so the -5 below comes from the
    // policy and not from a mismatch.
    level = "1";
    Group::reset();
    auto hl = headless();
    EXPECT_EQ(retail("JAN", "Tajne1", 0, 0, 0), -5);
    EXPECT_FALSE(opened(hl, "Rejestracja operatora"));
    EXPECT_FALSE(shown().empty());
}

TEST_P(Login2, RetailWindow) {
    add_card(card_of("JAN", "Tajne1"));
    add_card(card_of("STARY", "HASLO", false));
    // Result 1 is a window left without a log-in. A script that runs out while the window is still
    // open gives it too, as in the wrong password row. In the lists, row 2 is JAN, because the
    // order is ADMIN, JAN, STARY.
    struct Case {
        const char* what;
        std::string op, pw, script;
        LONG result;
        std::string ident;
    } cases[] = {
        {"wrong password handed in: the window with the ident", "JAN", "zle",
         "type ?Haslo Tajne1\npress ?AcceptButton", 0, "JAN"},
        {"typed in other case", "", "", "type ?OperIdent jan\ntype ?Haslo Tajne1\npress ?AcceptButton", 0, "jan"},
        {"wrong password keeps the window", "", "", "type ?OperIdent JAN\ntype ?Haslo zle\npress ?AcceptButton", 1, ""},
        {"nothing typed is no login", "", "", "press ?AcceptButton\npress ?AcceptButton", 1, ""},
        {"old format", "", "", "type ?OperIdent STARY\ntype ?Haslo haslo\npress ?AcceptButton", 0, "STARY"},
        {"unknown ident: the list, then a choice", "", "",
         "type ?OperIdent NIKT\nselect ?List 2\npress ?Select\ntype ?Haslo Tajne1\npress ?AcceptButton", 0, "JAN"},
        {"operator button", "", "", "press ?OperatorLookup\nselect ?List 2\npress ?Select\ntype ?Haslo Tajne1\npress ?AcceptButton", 0, "JAN"},
        {"cancel", "", "", "press ?Cancel", 1, ""},
    };
    for (const auto& c : cases) {
        Group::reset();
        yeb::rt::G_SOPEPASS.set("kept");
        auto hl = headless(c.script);
        EXPECT_EQ(retail(c.op, c.pw, 0, 0, 0), c.result) << c.what;
        if (c.result == 0) {
            // The ident comes back as it was typed: the row that enters jan expects jan, although
            // the card says JAN.
            EXPECT_EQ(std::string(oper), c.ident) << c.what;
        }
        EXPECT_EQ(yeb::rt::G_SOPEPASS.get(), "kept") << c.what;
        // The window reports through the global response as well, and with other numbers than the
        // result: 1 for a log-in, 2 for none.
        EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), c.result == 0 ? 1 : 2) << c.what;
    }
    // A wrong password typed in the window is a refusal the administrator learns of.
    std::ifstream log(std::string(std::getenv("YEB_HOME")) + "/system.log");
    int refused = 0;
    for (std::string l; std::getline(log, l);) {
        // The right password was typed in several rows above, so a single line of the log that
        // contains it fails the test.
        EXPECT_EQ(l.find("Tajne1"), std::string::npos) << l;
        if (l.find("odmowa logowania operatora JAN") != std::string::npos && l.find("(-5)") != std::string::npos)
            ++refused;
    }
    // A lower bound, as JAN is refused in two of the rows: once with the password handed in and
    // once with it typed.
    EXPECT_GE(refused, 1);

    // the look, the pictures, the focus after the ident
    Group::reset();
    std::string focus_after_ident, picture;
    auto hl = headless();
    // The focus and the picture are read by a step between typing and Cancel, since they depend on
    // the ident just entered. STARY has a password in the old format, and the field is expected to
    // have the picture @s8.
    hl->script({ui::step::type("?OperIdent", "STARY"), ui::step::call([&](ui::Window& w) {
                    focus_after_ident = w.focus();
                    picture = w["?Haslo"].picture;
                }),
                ui::step::press("?Cancel")});
    EXPECT_EQ(retail("", "", 0, 0, 0), 1);
    EXPECT_EQ(focus_after_ident, "?Haslo");
    EXPECT_EQ(picture, "@s8");
    const auto snap = hl->snapshot("Rejestracja operatora");
    EXPECT_EQ(snap["?AcceptButton"].text, "ZATWIERDŹ\r\nctrl+enter");
    EXPECT_EQ(snap["?AcceptButton"].colours.background, 7122054);
    EXPECT_EQ(snap["?Cancel"].text, "WYJŚCIE\r\nEsc");
    EXPECT_EQ(snap["?Cancel"].colours.background, 3295433);
    EXPECT_EQ(snap["?OperIdent"].value, "STARY");
}

// --- operator list ----------------------------------------------------------------------------

TEST_P(Login2, OperatorList) {
    add_card(card_of("JAN", "x"));
    add_card(card_of("JANINA", "x"));
    auto first = card_of("NOWY", "x");
    // A value of -1 does not hide the card: NOWY is expected in the list, while ZABLOK with 1 is
    // left out.
    first.Ope_Zablokowane = -1;
    add_card(first);
    auto blocked = card_of("ZABLOK", "x");
    blocked.Ope_Zablokowane = 1;
    add_card(blocked);
    // The list hands its choice back in the thread's record, so the checks read the card through
    // this reference.
    auto& buf = db::thread_table<dict::OpeKartyRec>().rec;

    // Response 1 is a choice and 2 none, but the buffer holds the highlighted card either way.
    // Request 4 accepts the button and the double click; 0 ignores both; 103 ignores the double
    // click, so there the later press of the button makes the choice.
    struct Case {
        const char* what;
        LONG request;
        std::string script;
        LONG response;
        std::string buffer;
    } cases[] = {
        {"choose", 4, "select ?List 2\npress ?Select", 1, "JAN"},
        {"double click", 4, "select ?List 3\npress ?List", 1, "JANINA"},
        {"cancel leaves the highlighted card", 4, "select ?List 4\npress ?Cancel", 2, "NOWY"},
        {"no choice asked: no button", 0, "select ?List 2\npress ?Select\npress ?List\npress ?Cancel", 2, "JAN"},
        {"103: the button only", 103, "select ?List 3\npress ?List\npress ?Select", 1, "JANINA"},
        {"row menu", 4, "select ?List 2\nkey ?List Menu\nanswer 1", 1, "JAN"},
        {"Ctrl+1", 4, "select ?List 3\nkey ?List Ctrl+1", 1, "JANINA"},
    };
    for (const auto& c : cases) {
        auto hl = headless(c.script);
        // Emptied each time, so a card left by the previous case cannot satisfy the checks.
        buf = dict::OpeKartyRec{};
        yeb::rt::GLOBALREQUEST() = c.request;
        L::OPELISTA();
        EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), c.response) << c.what;
        EXPECT_EQ(buf.Ope_Ident, c.buffer) << c.what;
        // The surname was not in the emptied buffer, so finding it shows that the whole card was
        // loaded and not just its ident.
        EXPECT_EQ(buf.Ope_Nazwisko, "Nazwisko " + c.buffer) << c.what;  // read again from the table
        const auto snap = hl->snapshot("Lista operatorów");
        const auto& list = snap["?List"];
        ASSERT_EQ(list.row_count(), 4) << c.what;  // ADMIN JAN JANINA NOWY: the blocked card is left out
        // every header is shown whole
        for (const auto& col : list.columns)
            EXPECT_GE(col.width, static_cast<int>(yeb::text::char_count(col.header))) << col.header;
        EXPECT_EQ(list.rows[3].field(1), "NOWY");
        EXPECT_EQ(list.rows[1].colours.background, 0xF8F8F8);  // striped by the default look
        EXPECT_EQ(list.rows[0].colours.background, -1);
    }
    // The operator's own look of every list, read for the open window.
    const LONG op = yeb::shared::Grupa_konfiguracji::read([](const auto& g) { return g.OperatorGID.GIDNumer; });
    // Stored under this operator with procedure and control 0. The two colour numbers must come
    // back below as the backgrounds of the first and second row.
    ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.UstawieniaList (ULT_Procedura, ULT_IDKontrolki, ULT_IDOperatora, "
                          "ULT_Aktywna, ULT_WysWierszy, ULT_Czcionka, ULT_RozmiarCzcionki, ULT_Kolor1, ULT_Kolor2) "
                          "VALUES (0, 0, ?, 1, 14, 'Arial', 9, 1118481, 65280)",
                          {op}),
              0)
        << db::FILEERROR();
    auto hl = headless("press ?Cancel");
    yeb::rt::GLOBALREQUEST() = 4;
    L::OPELISTA();
    const auto snap = hl->snapshot("Lista operatorów");
    const auto& list = snap["?List"];
    ASSERT_EQ(list.row_count(), 4);
    EXPECT_EQ(list.rows[0].colours.background, 1118481);
    EXPECT_EQ(list.rows[1].colours.background, 65280);
}

TEST_P(Login2, OperatorListLocator) {
    add_card(card_of("BOGDAN", "x"));
    add_card(card_of("JAN", "x"));
    add_card(card_of("JANINA", "x"));
    add_card(card_of("ZENON", "x"));
    // Row numbers in selected start at 1: ADMIN, BOGDAN, JAN, JANINA, ZENON, so JANINA is 4. The
    // starting -1 shows whether the steps ran at all.
    int before = -1, after = -1;
    std::string header;
    auto hl = headless();
    using namespace ui::step;
    // The letters are typed in lower case and the header shows them in upper case. They are
    // gathered first, and the timer step stands for the delay after which the highlight moves.
    hl->script({key("?List", ui::key::Char, "j"), key("?List", ui::key::Char, "a"), key("?List", ui::key::Char, "n"),
                key("?List", ui::key::Char, "i"),
                call([&](ui::Window& w) {
                    before = w["?List"].selected;
                    header = w["?List"].columns[0].header;
                }),
                timer(), call([&](ui::Window& w) { after = w["?List"].selected; }), press("?Cancel")});
    yeb::rt::GLOBALREQUEST() = 4;
    L::OPELISTA();
    EXPECT_EQ(header, ">JANI<");
    EXPECT_EQ(before, 1);  // nothing moves before the delay
    EXPECT_EQ(after, 4);   // JANINA
    EXPECT_EQ(db::thread_table<dict::OpeKartyRec>().rec.Ope_Ident, "JANINA");

    // the range locator narrows the list; the 31st character is ignored
    L::set_range_locator(true);
    int rows_narrowed = -1, rows_after_backspace = -1;
    // J leaves JAN and JANINA, two rows, once the timer has fired. The Backspace has no timer step
    // after it, so the five rows must be back without waiting.
    std::vector<ui::Step> steps = {key("?List", ui::key::Char, "J"), timer(),
                                   call([&](ui::Window& w) { rows_narrowed = w["?List"].row_count(); }),
                                   key("?List", ui::key::Backspace),
                                   call([&](ui::Window& w) { rows_after_backspace = w["?List"].row_count(); })};
    // One character more than the locator takes, which the header shows as thirty.
    for (int i = 0; i < 31; ++i) steps.push_back(key("?List", ui::key::Char, "X"));
    steps.push_back(call([&](ui::Window& w) { header = w["?List"].columns[0].header; }));
    steps.push_back(press("?Cancel"));
    hl->script(steps);
    yeb::rt::GLOBALREQUEST() = 4;
    L::OPELISTA();
    EXPECT_EQ(rows_narrowed, 2);
    EXPECT_EQ(rows_after_backspace, 5);  // the empty locator removes the condition at once
    EXPECT_EQ(header, ">" + std::string(30, 'X') + "<");
    EXPECT_EQ(yeb::rt::GLOBALRESPONSE(), 2);
    EXPECT_EQ(db::thread_table<dict::OpeKartyRec>().rec.Ope_Ident, "");  // an empty list clears the buffer
}

TEST_P(Login2, OperatorListSortsByAColumn) {
    // ZENON is added before BOGDAN and both get the same surname, so their order after sorting
    // shows how ties are settled. ADMIN has the surname Nazwisko ADMIN and comes last.
    for (const char* id : {"ZENON", "BOGDAN", "JAN"}) {
        auto c = card_of(id, "x");
        c.Ope_Nazwisko = std::string(id) == "JAN" ? "Adamski" : "Kowalski";
        add_card(c);
    }
    // Row 2 by ident is BOGDAN. After the click on the second header that card stands third, so a
    // highlight that kept its position instead of its card would end on ZENON.
    auto hl = headless("select ?List 2\nheader ?List 2\npress ?Cancel");
    yeb::rt::GLOBALREQUEST() = 4;
    L::OPELISTA();
    const auto snap = hl->snapshot("Lista operatorów");
    const auto& list = snap["?List"];
    std::vector<std::string> idents;
    for (const auto& r : list.rows) idents.push_back(r.field(1));
    // equal names in the order the cards were added (their GID numbers)
    EXPECT_EQ(idents, (std::vector<std::string>{"JAN", "ZENON", "BOGDAN", "ADMIN"}));
    EXPECT_EQ(db::thread_table<dict::OpeKartyRec>().rec.Ope_Ident, "BOGDAN");  // the highlight kept its row
}

// The lambda gives the two instances readable names in the test report in place of numbers.
INSTANTIATE_TEST_SUITE_P(Engines, Login2, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& info) { return info.param == db::Engine::sqlite ? "sqlite" : "postgres"; });

}  // namespace

/*
 * Tests checking and choosing ledger accounts, on both database engines, plus the request text
 * passed to the account list. Most tests replace the list with a stub that records the request and
 * answers with a preset account; one opens the real window headlessly. The stub also moves the
 * contractor buffer, so the tests can show that the procedures put it back.
 */
#include <gtest/gtest.h>

#include "platform/db/error.hpp"
#include "platform/db/sql.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/ledger_tables.hpp"
#include "platform/rt/threads_table.hpp"
#include "platform/ui/headless.hpp"
#include "procs/dictionaries/account_list_window.hpp"
#include "procs/dictionaries/accounts.hpp"
#include "procs/dictionaries/lookups.hpp"
#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"

namespace yeb::dictionaries {
namespace {

// Also cuts a text longer than n.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

class Accounts : public testing::CompanyDb {
protected:
    std::vector<std::string> requests;
    std::string choose;  // what the list chooses; empty = cancelled
    void SetUp() override {
        CompanyDb::SetUp();
        // A skip or fatal failure in the base leaves no database to fill, and it doesn't stop this
        // function by itself.
        if (IsSkipped() || HasFatalFailure()) return;
        // Days 1000 to 1364 belong to period 1 and 1365 to 1729 to period 2. The configured start
        // 1365 makes period 2 the default.
        set_periods({{1000, 1364, 1}, {1365, 1729, 2}});
        shared::Grupa_konfiguracji::update([](auto& g) { g.OkresOdData = 1365; });
        // Each row serves one rule: 100 takes postings and has analytics, 201 takes no postings,
        // 300 is of the refused kind, 401 takes postings without analytics. Only 100 also exists
        // in period 1.
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.Konta (KKS_Konto, KKS_OkresId, KKS_Nazwa, KKS_Rodzaj, KKS_Ksiegowe, "
                              "KKS_Analityka) VALUES ('100', 2, 'Kasa', 0, 1, 1), ('201', 2, 'Rozrachunki', 0, 0, 0), "
                              "('300', 2, 'Zablokowane', 1, 1, 1), ('401', 2, 'Koszty', 0, 1, 0), "
                              "('100', 1, 'Kasa', 0, 1, 1)"),
                  0)
            << db::FILEERROR();
        ASSERT_EQ(db::EXECSQL("INSERT INTO YEB.KntKarty (Knt_GIDNumer, Knt_Akronim, Knt_Nazwa1) VALUES "
                              "(7, 'ACME', 'Acme'), (8, 'INNY', 'Inny')"),
                  0);
        auto* k = db::open_table<dict::KntKartyRec>();
        ASSERT_NE(k, nullptr);
        k->clear();
        k->rec.Knt_GIDNumer = 7;
        ASSERT_TRUE(k->get(0));
        // Changed in the buffer but never saved, so reading the row again wouldn't restore it; the
        // procedures must keep the buffer's contents.
        k->rec.Knt_Nazwa1 = "changed in the buffer";
        set_account_list([this] {
            requests.push_back(rt::GLOBALTHREADS().request);
            EXPECT_EQ(rt::GLOBALREQUEST(), 4);
            auto& c = db::thread_table<dict::KntKartyRec>();  // the list moves the contractor
            c.clear();
            c.rec.Knt_GIDNumer = 8;
            c.get(0);
            // A cancelled list leaves GLOBALRESPONSE as it was and the account untouched.
            if (choose.empty()) return;
            auto& t = db::thread_table<dict::KontaRec>();
            t.rec.KKS_Konto = choose;
            rt::GLOBALRESPONSE() = 1;
        });
        rt::QZAPIACTIVE = 1;
        msg::clear_api_messages();
    }
    void TearDown() override {
        set_account_list(nullptr);
        set_periods({});
        rt::QZAPIACTIVE = 0;
        msg::clear_api_messages();
        CompanyDb::TearDown();
    }
    // Checks both the row and its unsaved edit, since the stub moves the buffer to contractor 8.
    void expect_contractor_kept() {
        const auto& r = db::thread_table<dict::KntKartyRec>().rec;
        EXPECT_EQ(r.Knt_GIDNumer, 7);
        EXPECT_EQ(r.Knt_Nazwa1, "changed in the buffer");
    }
};

// When an account isn't usable the list opens: a choice replaces the text and answers 0, while
// cancelling keeps it, answers 8001 and leaves message 8491. Account 401 with date 1100 is listed
// because it exists only in period 2. An empty account passes without a list.
TEST_P(Accounts, CheckAcceptsUsableAccountsAndListsTheRest) {
    struct Case {
        const char* account;
        std::optional<SHORT> mode;
        std::optional<LONG> date;
        const char* choose;
        bool listed;
        SHORT answer;
        const char* after;
        bool message;
    } cases[] = {
        {"", std::nullopt, std::nullopt, "401", false, 0, "", false},
        {"100", std::nullopt, std::nullopt, "401", false, 0, "100", false},
        {"100   ", 0, std::nullopt, "401", false, 0, "100   ", false},
        {"201", std::nullopt, std::nullopt, "401", true, 0, "401", false},   // takes no postings
        {"201", 1, std::nullopt, "401", false, 0, "201", false},             // mode 1 takes any
        {"300", 1, std::nullopt, "", true, 8001, "300", true},               // refused kind, cancelled
        {"401", 2, std::nullopt, "100", true, 0, "100", false},              // mode 2 wants analytics
        {"100", 2, std::nullopt, "401", false, 0, "100", false},
        {"999", std::nullopt, std::nullopt, "", true, 8001, "999", false},   // missing, cancelled
        {"100", std::nullopt, 1100, "401", false, 0, "100", false},          // in the earlier period
        {"401", std::nullopt, 1100, "100", true, 0, "100", false},
    };
    for (const auto& c : cases) {
        requests.clear();
        // Cleared for each case, or a message from the case before would count for this one.
        msg::clear_api_messages();
        choose = c.choose;
        CString account(c.account);
        EXPECT_EQ(SPRAWDZKONTO(account, c.mode, c.date, std::nullopt), c.answer) << c.account;
        EXPECT_EQ(requests.size(), c.listed ? 1u : 0u) << c.account;
        EXPECT_EQ(std::string(account), c.after) << c.account;
        const auto m = msg::api_messages();
        EXPECT_EQ(!m.empty() && m[0].number == 8491, c.message) << c.account;
        expect_contractor_kept();
    }
}

TEST_P(Accounts, RequestTextsOfBothProcedures) {
    choose.clear();
    CString account("201");
    EXPECT_EQ(SPRAWDZKONTO(account, std::nullopt, std::nullopt, std::string("X")), 8001);
    ASSERT_EQ(requests.size(), 1u);
    // The layout is "SELECT:", mode, account in 30 characters, period start in 5 digits, a flag, a
    // prefix of 3, a number of 10, then free text. The 13 spaces are the empty prefix and number.
    EXPECT_EQ(requests[0], "SELECT:0" + pad("201", 30) + "01365" + "0" + std::string(13, ' ') + "X");

    CString prefix("ABCD");
    LONG number = 42;
    account = CString("1");
    WYBIERZKONTO(account, SHORT{3}, LONG{0}, std::string("EXTRA"), BYTE{1}, &prefix, &number);
    // Date 0 stands for the configured period start, 01365. The prefix is cut to three characters
    // and 42 is right-aligned in ten.
    EXPECT_EQ(requests[1], "SELECT:3" + pad("1", 30) + "01365" + "1" + "ABC" + "        42" + "EXTRA");
    EXPECT_EQ(std::string(account), "1");  // cancelled: unchanged

    choose = "401";
    WYBIERZKONTO(account, std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, nullptr);
    // A missing date differs from date 0: the period start is sent as 00000.
    EXPECT_EQ(requests[2], "SELECT:0" + pad("1", 30) + "00000" + "0" + "   " + "         0");
    EXPECT_EQ(std::string(account), "401");
    WYBIERZKONTO(account, std::nullopt, LONG{1100}, std::string(300, 'e'), std::nullopt, nullptr, nullptr);
    // The period start begins at 38, after 8 characters of head and 30 of account; day 1100 falls
    // in the period that starts at 1000.
    EXPECT_EQ(requests[3].substr(38, 5), "01000");
    // The fixed part takes 57 characters, so 300 more would make 357; the request is cut to 260.
    EXPECT_EQ(requests[3].size(), 260u);
    expect_contractor_kept();
    USTAWLIMITZWRACANYCHWIERSZY(10);
}

TEST_P(Accounts, TheListWindowShowsThePeriodAndAnswersTheChoice) {
    // Without the stub the real window opens.
    set_account_list(nullptr);
    rt::QZAPIACTIVE = 0;  // the list is a window
    auto hl = std::make_shared<ui::HeadlessBackend>();
    ui::set_backend(hl);
    // The script counts rows from 1, so row 4 is account 401, which is index 3 in the snapshot.
    hl->script("select ?List 4\npress ?Wybierz\n");
    CString account("999");
    EXPECT_EQ(SPRAWDZKONTO(account, std::nullopt, std::nullopt, std::nullopt), 0);
    EXPECT_EQ(std::string(account), "401");
    auto s = hl->snapshot("Plan kont");
    const auto& l = s["?List"];
    ASSERT_EQ(l.row_count(), 4);
    EXPECT_EQ(l.rows[0].fields, (std::vector<std::string>{"100", "Kasa"}));
    EXPECT_EQ(l.rows[3].field(1), "401");
    EXPECT_FALSE(s["?Wybierz"].hidden);

    hl->script("press ?Zamknij\n");
    account = CString("250");
    WYBIERZKONTO(account, std::nullopt, LONG{0}, std::nullopt, std::nullopt, nullptr, nullptr);
    EXPECT_EQ(std::string(account), "250");
    // 250 doesn't exist, so the selection lands on 300, the third of 100, 201, 300 and 401.
    EXPECT_EQ(hl->snapshot("Plan kont")["?List"].selected, 3);  // the first account after the typed one
    EXPECT_EQ(rt::GLOBALRESPONSE(), 2);

    hl->script("press ?Wybierz\n");
    account = CString("100");
    WYBIERZKONTO(account, std::nullopt, LONG{1100}, std::nullopt, std::nullopt, nullptr, nullptr);
    // Day 1100 selects period 1, which holds account 100 alone.
    EXPECT_EQ(hl->snapshot("Plan kont")["?List"].row_count(), 1);
    EXPECT_EQ(std::string(account), "100");
    EXPECT_EQ(db::thread_table<dict::KontaRec>().rec.KKS_OkresId, 1);
    expect_contractor_kept();
    // TearDown doesn't reset the backend, so the test does it itself.
    ui::set_backend(nullptr);
}

// Parses what the builder wrote and gets the account back without its padding. A text with another
// head gives an empty account, and one too short to hold a period gives 0.
TEST(AccountListRequest, ReadsTheAccountAndThePeriod) {
    const auto r = parse_account_list_request(account_list_request(2, "201-1", 82000, "0", "", "tail"));
    EXPECT_EQ(r.account, "201-1");
    EXPECT_EQ(r.period_start, 82000);
    EXPECT_EQ(parse_account_list_request("OTHER").account, "");
    EXPECT_EQ(parse_account_list_request("SELECT:0abc").period_start, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, Accounts, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         testing::engine_name);

}  // namespace
}  // namespace yeb::dictionaries
